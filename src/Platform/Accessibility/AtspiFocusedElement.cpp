/*
 * Finds the element with the keyboard focus in another application over the AT-SPI bus, then reads
 * its role or replaces its selected text. Both operations start with a lookup under one deadline:
 * the active window first, then the focused element in it, through the window's Collection
 * interface if it has one and by walking its tree if not. The calls on the element found get the
 * full timeout each. The timeout is a setting of libatspi and not an argument, so arm() must come
 * right before the call it is to bound.
 */
#include "AtspiFocusedElement.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quendle {

namespace {

// Objects from libatspi are GObjects whose reference the caller owns; Ref gives it back on each
// way out of a function. A null Ref is fine, as unique_ptr does not call its deleter then.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Ref = std::unique_ptr<T, ObjectUnref>;

// A run of calls, each bounded by the timeout. A lookup, which stands in for the one request
// other desktops answer, is bounded by it as a whole: every application it asks on the way may
// have stopped answering, and each call gets only what is left.
class Calls {
public:
    static Calls each(Duration timeout, Clock& clock) { return Calls(timeout, clock, false); }
    static Calls together(Duration timeout, Clock& clock) { return Calls(timeout, clock, true); }
    // The error moves along and the source is left with null, so that one destructor alone frees
    // it. Copying is deleted for the same reason.
    Calls(Calls&& other) noexcept
        : m_timeout(other.m_timeout)
        , m_clock(other.m_clock)
        , m_end(other.m_end)
        , m_error(std::exchange(other.m_error, nullptr))
    {
    }
    Calls(const Calls&) = delete;
    Calls& operator=(const Calls&) = delete;
    ~Calls() { g_clear_error(&m_error); }

    // Without a common deadline this is false however long the calls take.
    bool outOfTime() const { return m_end && m_clock.monotonicNow() >= *m_end; }

    // Arms the timeout and clears the error of the previous call. Out of time, a call still
    // goes out but gives up at once.
    GError** arm()
    {
        Duration wait = m_timeout;
        // With a timeout of 500 ms and 380 ms already spent, the next call gets 120 ms. Past the
        // deadline the difference is negative and is clamped to zero.
        if (m_end)
            wait = std::clamp(*m_end - m_clock.monotonicNow(), Duration::zero(), m_timeout);
        // Rounded up and kept at 1 or more, so a remainder of 0.4 ms does not turn into zero.
        const int milliseconds = int(
            std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        // The second value is the time an application is allowed after its start before timeouts
        // are enforced on it.
        atspi_set_timeout(milliseconds, milliseconds);
        // GLib expects the error pointer to be null when a call receives it.
        g_clear_error(&m_error);
        return &m_error;
    }
    // In a lookup, a passed deadline counts as a failure even if the last call itself reported no
    // error.
    bool failed() const { return m_error != nullptr || outOfTime(); }

private:
    Calls(Duration timeout, Clock& clock, bool together)
        : m_timeout(timeout)
        , m_clock(clock)
        , m_end(together ? std::optional(clock.monotonicNow() + timeout) : std::nullopt)
    {
    }

    Duration m_timeout;
    Clock& m_clock;
    std::optional<Duration> m_end;
    GError* m_error = nullptr;
};

bool ready()
{
    // The static makes the initialisation run once and keeps its result, so a failure is not
    // retried. Here 0 means success and 1 that the library was already initialised.
    static const int result = atspi_init();
    return result == 0 || result == 1;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state, Calls& calls)
{
    // The state call takes no error argument: arm() only sets the timeout, and a failure shows as
    // a null set, read here as the state being absent.
    calls.arm();
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

std::vector<Ref<AtspiAccessible>> children(AtspiAccessible* parent, Calls& calls)
{
    std::vector<Ref<AtspiAccessible>> result;
    const int count = atspi_accessible_get_child_count(parent, calls.arm());
    // The first failed call ends the loop, and the children gathered so far are still returned. A
    // child that is null without an error is left out.
    for (int index = 0; !calls.failed() && index < count; ++index) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(parent, index, calls.arm()));
        if (child)
            result.push_back(std::move(child));
    }
    return result;
}

// The active window of the applications on the bus, this process left out: it would have to
// answer itself while it waits.
Ref<AtspiAccessible> activeWindow(Calls& calls)
{
    const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    // libatspi caches what it has read; clearing the cache makes it read the desktop anew.
    atspi_accessible_clear_cache(desktop.get());
    for (const auto& application : children(desktop.get(), calls)) {
        if (calls.outOfTime())
            return nullptr;
        const guint process = atspi_accessible_get_process_id(application.get(), calls.arm());
        // An application that does not answer is passed over and the search goes on with the next,
        // as long as the lookup has time left.
        if (calls.failed() || pid_t(process) == getpid())
            continue;
        for (auto& window : children(application.get(), calls)) {
            if (hasState(window.get(), ATSPI_STATE_ACTIVE, calls))
                return std::move(window);
        }
    }
    return nullptr;
}

Ref<AtspiAccessible> focusedThroughCollection(AtspiCollection* collection, Calls& calls)
{
    const Ref<AtspiStateSet> states(atspi_state_set_new(nullptr));
    atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
    const Ref<AtspiMatchRule> rule(atspi_match_rule_new(states.get(), ATSPI_Collection_MATCH_ALL,
        nullptr, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
        ATSPI_Collection_MATCH_ALL, FALSE));
    // The application searches its own tree and answers in a single call, which spares a round
    // trip for each element. One match is requested, and the criteria left null do not narrow the
    // search.
    GArray* matches = atspi_collection_get_matches(
        collection, rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, calls.arm());
    Ref<AtspiAccessible> found;
    // Takes a reference of its own before the loop below releases those held by the array, so the
    // element outlives it.
    if (matches && matches->len > 0)
        found.reset(static_cast<AtspiAccessible*>(
            g_object_ref(g_array_index(matches, AtspiAccessible*, 0))));
    if (matches) {
        for (guint index = 0; index < matches->len; ++index)
            g_object_unref(g_array_index(matches, AtspiAccessible*, index));
        g_array_free(matches, TRUE);
    }
    return found;
}

// Without Collection: depth first through what is showing, within a bound of elements, not
// into containers that manage their descendants (their children may be countless).
Ref<AtspiAccessible> focusedByWalking(AtspiAccessible* window, Calls& calls)
{
    constexpr int elementLimit = 5000;
    std::vector<Ref<AtspiAccessible>> pending;
    // The walk releases each element it takes off the stack, so the caller's window gets an
    // additional reference here.
    pending.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
    for (int visited = 0; !pending.empty() && visited < elementLimit && !calls.outOfTime();
         ++visited) {
        Ref<AtspiAccessible> element = std::move(pending.back());
        pending.pop_back();
        calls.arm();
        const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element.get()));
        // An element whose states cannot be read is skipped together with everything below it.
        if (!states)
            continue;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return element;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS))
            continue;
        auto below = children(element.get(), calls);
        // Pushed last to first, because the stack hands out its newest entry: children A, B, C go
        // in as C, B, A, and A with its descendants is visited before B.
        for (auto child = below.rbegin(); child != below.rend(); ++child) {
            if (hasState(child->get(), ATSPI_STATE_SHOWING, calls))
                pending.push_back(std::move(*child));
        }
    }
    return nullptr;
}

Ref<AtspiAccessible> focusedElement(Calls& calls)
{
    if (!ready())
        return nullptr;
    const Ref<AtspiAccessible> window = activeWindow(calls);
    if (!window)
        return nullptr;
    calls.arm();
    const Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(window.get()));
    // The Collection's answer is final: if it finds nothing, the tree is not walked as well.
    if (collection)
        return focusedThroughCollection(collection.get(), calls);
    return focusedByWalking(window.get(), calls);
}

// Where the text goes: the start of the selection, which is removed, else the caret.
std::optional<int> insertionPosition(
    AtspiAccessible* element, AtspiEditableText* editable, Calls& calls)
{
    const Ref<AtspiText> text(atspi_accessible_get_text_iface(element));
    if (!text)
        return std::nullopt;
    const int selections = atspi_text_get_n_selections(text.get(), calls.arm());
    if (calls.failed())
        return std::nullopt;
    if (selections > 0) {
        AtspiRange* range = atspi_text_get_selection(text.get(), 0, calls.arm());
        if (calls.failed() || !range) {
            // g_free() accepts null, so this covers both a missing range and one returned along
            // with an error.
            g_free(range);
            return std::nullopt;
        }
        const int start = range->start_offset;
        const int end = range->end_offset;
        g_free(range);
        // A selection from 4 to 9 has its five characters deleted and the text goes in at 4. One
        // with equal ends deletes nothing but still gives the position. If the deletion fails
        // there is no position, and the caller inserts nothing.
        if (end > start) {
            const bool deleted = atspi_editable_text_delete_text(editable, start, end, calls.arm());
            if (!deleted || calls.failed())
                return std::nullopt;
        }
        return start;
    }
    const int caret = atspi_text_get_caret_offset(text.get(), calls.arm());
    return calls.failed() ? std::nullopt : std::optional(caret);
}

// Qt reads the length in UTF-16 units; at-spi2-atk (GTK and the rest) in bytes of UTF-8.
int insertionLength(
    AtspiAccessible* element, const QString& text, const QByteArray& utf8, Calls& calls)
{
    const Ref<AtspiAccessible> application(atspi_accessible_get_application(element, calls.arm()));
    gchar* toolkit
        = application ? atspi_accessible_get_toolkit_name(application.get(), calls.arm()) : nullptr;
    // The two counts differ outside ASCII: "né" is 2 UTF-16 units but 3 bytes of UTF-8. An
    // application that gives no toolkit name gets the byte count.
    const bool isQt = toolkit && QByteArray(toolkit).compare("qt", Qt::CaseInsensitive) == 0;
    g_free(toolkit);
    return isQt ? int(text.size()) : int(utf8.size());
}

} // namespace

AtspiFocusedElement::AtspiFocusedElement(Clock& clock)
    : m_clock(clock)
{
}

std::optional<QString> AtspiFocusedElement::role(Duration timeout)
{
    Calls lookup = Calls::together(timeout, m_clock);
    const Ref<AtspiAccessible> element = focusedElement(lookup);
    if (!element)
        return std::nullopt;
    // The lookup's deadline may be nearly used up by now, so reading the role starts with a fresh
    // timeout.
    Calls calls = Calls::each(timeout, m_clock);
    gchar* name = atspi_accessible_get_role_name(element.get(), calls.arm());
    std::optional<QString> role;
    if (name && !calls.failed())
        role = QString::fromUtf8(name);
    g_free(name);
    return role;
}

bool AtspiFocusedElement::replaceSelectedText(const QString& text, Duration timeout)
{
    Calls lookup = Calls::together(timeout, m_clock);
    const Ref<AtspiAccessible> element = focusedElement(lookup);
    if (!element)
        return false;
    // An edit begun is not cut short by the clock: each of its calls has the whole timeout.
    Calls calls = Calls::each(timeout, m_clock);
    calls.arm();
    const Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(element.get()));
    if (!editable)
        return false;
    // This may already delete the selected text, so it comes after the check that the element can
    // be edited.
    const auto position = insertionPosition(element.get(), editable.get(), calls);
    if (!position)
        return false;
    const QByteArray utf8 = text.toUtf8();
    const int length = insertionLength(element.get(), text, utf8, calls);
    const bool inserted = atspi_editable_text_insert_text(
        editable.get(), *position, utf8.constData(), length, calls.arm());
    // The insertion's own result is not enough: an error set by the call also makes this false.
    return inserted && !calls.failed();
}

} // namespace quendle
