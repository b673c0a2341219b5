# The update tests' maker: an Ed25519 key pair made once for this build tree with openssl, as a
# maker makes theirs. The update tests' program trusts its public half, checked and built in as
# a release's QUENDLE_UPDATE_PUBLIC_KEYS are; the tests sign archives with its private half the
# way the README tells a maker to.
set(maker_key "${CMAKE_CURRENT_BINARY_DIR}/update-maker.pem")
if(NOT EXISTS "${maker_key}")
  execute_process(COMMAND openssl genpkey -algorithm ed25519 -out "${maker_key}"
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "cannot make the update tests' key with openssl: ${why}")
  endif()
endif()
execute_process(
  COMMAND openssl pkey -in "${maker_key}" -pubout -outform DER
  COMMAND tail -c 32
  COMMAND base64
  OUTPUT_VARIABLE maker_public OUTPUT_STRIP_TRAILING_WHITESPACE)
quendle_update_public_keys(KEYS "${maker_public}" OUT maker_definition)

# The one file that holds the keys, built again with the tests' key; its objects come first at
# link time, so the library's copy of the file is never pulled in.
add_library(quendle_test_maker_key OBJECT "${CMAKE_SOURCE_DIR}/src/Platform/CodeSigning/CodeSignature.cpp")
set_target_properties(quendle_test_maker_key PROPERTIES AUTOMOC OFF)
target_compile_definitions(quendle_test_maker_key PRIVATE "${maker_definition}")
target_link_libraries(quendle_test_maker_key PRIVATE quendle_platform)
target_link_libraries(test_update PRIVATE quendle_test_maker_key)
target_compile_definitions(test_update PRIVATE QUENDLE_TEST_MAKER_KEY="${maker_key}")
