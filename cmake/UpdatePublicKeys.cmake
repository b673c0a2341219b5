# quendle_update_public_keys(KEYS <list> OUT <variable>)
# Checks a list of Ed25519 public keys, each the base64 text of its 32 bytes, and sets
# <variable> to the compile definition that builds them into CodeSignature.cpp (the keys
# joined by commas). Anything else stops the configure step: a build that trusted a key other
# than the one its maker meant would never install their updates.
function(quendle_update_public_keys)
  cmake_parse_arguments(K "" "OUT" "KEYS" ${ARGN})
  set(checked)
  foreach(key IN LISTS K_KEYS)
    # 43 letters and one "=" carry 258 bits, the last two zero for 32 bytes.
    string(LENGTH "${key}" length)
    if(NOT length EQUAL 44 OR NOT key MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
      message(FATAL_ERROR
        "QUENDLE_UPDATE_PUBLIC_KEYS: \"${key}\" is not an Ed25519 public key. Give each key "
        "as the base64 text of its 32 bytes (44 characters ending in \"=\"), several keys "
        "separated by \";\", for example from: openssl pkey -in maker.pem -pubout -outform DER "
        "| tail -c 32 | base64")
    endif()
    list(APPEND checked "${key}")
  endforeach()
  list(JOIN checked "," joined)
  set(${K_OUT} "QUENDLE_UPDATE_PUBLIC_KEYS=\"${joined}\"" PARENT_SCOPE)
endfunction()
