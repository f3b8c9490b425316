// The Listen target state machine, fed made-up server responses. The emulator
// only ever answers with whole result sets, so the incremental paths
// (changes, removals, deletes, existence filters, target errors) are covered here.
#include "host/plugins/firestore/listen_state.h"
#include "host/plugins/firestore/value_ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace quorvel;
using namespace quorvel::firestore;
namespace v1 = google::firestore::v1;

namespace {
// Prefix of the full resource names the helpers build, such as kRoot + "/c/a". Each ListenState
// here is given the same prefix, and the paths it hands out are relative to it ("c/a1" in the last
// ListenState test), so the two must stay equal.
const std::string kRoot = "projects/p/databases/(default)/documents";

v1::Value intValue(int64_t v) { v1::Value x; x.set_integer_value(v); return x; }

// `updated`: the server's update time of the document (none when 0).
struct Doc { std::string id; std::variant<std::monostate, int64_t, std::string> n; int64_t updated = 0; };

// Makes a document_change for /c/<id>. The "id" field is written whatever d.n holds, while "n" is
// written only for an integer or a string. With std::monostate the field is absent, which is how
// the tables get a document that lacks the field its target orders by.
v1::ListenResponse change(const Doc &d, std::vector<int> targets, std::vector<int> removed = {})
{
    v1::ListenResponse r;
    auto *dc = r.mutable_document_change();
    dc->mutable_document()->set_name(kRoot + "/c/" + d.id);
    (*dc->mutable_document()->mutable_fields())["id"].set_string_value(d.id);
    if (std::holds_alternative<int64_t>(d.n))
        (*dc->mutable_document()->mutable_fields())["n"].set_integer_value(std::get<int64_t>(d.n));
    else if (std::holds_alternative<std::string>(d.n))
        (*dc->mutable_document()->mutable_fields())["n"].set_string_value(std::get<std::string>(d.n));
    // With 0 the update time is left unset rather than set to the epoch, so the short form {"a",
    // int64_t{1}} makes a document that carries no update time at all.
    if (d.updated)
        dc->mutable_document()->mutable_update_time()->set_seconds(d.updated);
    for (int t : targets) dc->add_target_ids(t);
    // One message can put a document into some targets and take it out of others: change({"a",
    // int64_t{2}}, {4}, {2}) keeps a in target 4 with its new value and drops it from target 2.
    for (int t : removed) dc->add_removed_target_ids(t);
    return r;
}
// An empty target list is meaningful in the Listen protocol: the change then speaks for all
// targets on the stream. An empty token leaves resume_token unset, so a message without a token
// can be told from one that brings a new token.
v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, std::vector<int> targets, std::string token = {})
{
    v1::ListenResponse r;
    auto *tc = r.mutable_target_change();
    tc->set_target_change_type(type);
    for (int t : targets) tc->add_target_ids(t);
    if (!token.empty()) tc->set_resume_token(token);
    return r;
}
// current({}) marks all targets current at once; the scenario where only the changed target emits
// relies on it to get "2:[a] 4:[a]" from the consistent point that follows.
v1::ListenResponse current(std::vector<int> t, std::string token = {}) { return targetChange(v1::TargetChange::CURRENT, t, token); }
v1::ListenResponse reset(std::vector<int> t) { return targetChange(v1::TargetChange::RESET, t); }
v1::ListenResponse added(std::vector<int> t) { return targetChange(v1::TargetChange::ADD, t); }
// The message that lets snapshots out: NO_CHANGE, no target ids and a read time. The other
// builders only prepare state, which is why the tables expect document sets on these steps alone.
// The read time is the same on each call, so no scenario depends on it moving forward.
v1::ListenResponse consistent()
{
    v1::ListenResponse r = targetChange(v1::TargetChange::NO_CHANGE, {});
    r.mutable_target_change()->mutable_read_time()->set_seconds(100);
    return r;
}
// Differs from consistent() only in naming targets. That is enough to make it no consistent point:
// a target that is current still hands out nothing until consistent() arrives.
v1::ListenResponse noChangeFor(std::vector<int> t)
{
    v1::ListenResponse r = targetChange(v1::TargetChange::NO_CHANGE, t);
    r.mutable_target_change()->mutable_read_time()->set_seconds(100);
    return r;
}
// A document that is gone from the database, whereas removedFromQuery() below sends
// document_remove for one that only left the query. Both name the targets that lose it, and the
// scenarios expect the same effect on a held set from either.
v1::ListenResponse deleted(const std::string &id, std::vector<int> removed)
{
    v1::ListenResponse r;
    r.mutable_document_delete()->set_document(kRoot + "/c/" + id);
    for (int t : removed) r.mutable_document_delete()->add_removed_target_ids(t);
    return r;
}
v1::ListenResponse removedFromQuery(const std::string &id, std::vector<int> removed)
{
    v1::ListenResponse r;
    r.mutable_document_remove()->set_document(kRoot + "/c/" + id);
    for (int t : removed) r.mutable_document_remove()->add_removed_target_ids(t);
    return r;
}
// The server's count of the documents matching a target. When it equals the number held nothing
// happens. When it differs, the held set cannot be trusted, and the target is listened to again
// from scratch ("~2" in the expected text).
v1::ListenResponse existenceFilter(int target, int count)
{
    v1::ListenResponse r;
    r.mutable_filter()->set_target_id(target);
    r.mutable_filter()->set_count(count);
    return r;
}
// A REMOVE that carries a cause, which is how the server ends one target with an error. The
// message text must come through unchanged as a failure; the code is not part of what describe()
// prints, so these tests do not check it.
v1::ListenResponse targetError(int target, int code, const std::string &message)
{
    v1::ListenResponse r = targetChange(v1::TargetChange::REMOVE, {target});
    r.mutable_target_change()->mutable_cause()->set_code(code);
    r.mutable_target_change()->mutable_cause()->set_message(message);
    return r;
}

// What one response led to: "2:[a,b] 4:[]" for snapshots, "!2:text" for failures, "~2" for re-listens.
std::string describe(const ListenState::Outcome &o)
{
    // An empty result means that the response led to nothing. That is distinct from "2:[]", a
    // snapshot of an empty set, which a subscriber needs in order to learn that its query has no
    // results.
    std::string s;
    for (const auto &snap : o.snapshots) {
        s += (s.empty() ? "" : " ") + std::to_string(snap.targetId) + ":[";
        // The ids are printed in the order handed out, without sorting, so each expected text
        // checks the order of the documents as well as which ones are there.
        const auto &docs = snap.state.documents;
        for (size_t i = 0; i < docs.size(); ++i)
            s += (i ? "," : "") + docs[i]->id.toStdString();
        s += "]";
    }
    for (const auto &f : o.failures)
        s += (s.empty() ? "!" : " !") + std::to_string(f.targetId) + ":" + f.message.toStdString();
    for (int id : o.relisten)
        s += (s.empty() ? "~" : " ~") + std::to_string(id);
    return s;
}

// A response given to the state decoded, or as the server encoded it.
enum class Form { Decoded, Encoded };
// Lets one test body cover both entry points of the state. applyEncoded() gives no outcome when it
// cannot take the bytes; for the well-formed messages built here that is a test failure. The
// failure is recorded without ending the test, and an empty outcome is returned so that the
// remaining steps still run.
ListenState::Outcome feed(ListenState &state, const v1::ListenResponse &response, Form form)
{
    if (form == Form::Decoded)
        return state.apply(response);
    std::optional<ListenState::Outcome> out = state.applyEncoded(response.SerializeAsString());
    if (!out) {
        ADD_FAILURE() << "a valid response refused: " << response.ShortDebugString();
        return {};
    }
    return std::move(*out);
}
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stay in the same
// namespace as its type. It makes a failing parameter show up as a readable name.
void PrintTo(Form form, std::ostream *os) { *os << (form == Form::Decoded ? "decoded" : "encoded"); }

// The expected text is what describe() gives for this one response, not for everything since the
// start, so a step that should only change state has "".
struct Step { v1::ListenResponse response; std::string expected; };
struct Scenario { const char *name; std::vector<Step> steps; };
void PrintTo(const Scenario &s, std::ostream *os) { *os << s.name; }
}  // namespace

class ListenStateScenarios : public ::testing::TestWithParam<Scenario> {
protected:
    // Plays one scenario on a fresh state and checks each outcome in two ways: its text against
    // the table, and its list of changes against its whole set. The second check replays the
    // changes as a subscriber would, which catches a change list that is incomplete or repeats
    // itself even when the documents themselves are right.
    void run(Form form)
    {
        // Target 2 orders by n ascending, target 4 by n descending.
        ListenState state(kRoot);
        state.addTarget(2, {{QStringLiteral("n"), false}});
        // Having both directions in one state lets a single document change be checked for two
        // orders, and shows whether work on one target disturbs the other.
        state.addTarget(4, {{QStringLiteral("n"), true}});
        // What a subscriber following only the changes holds, per target:
        // after every hand-out it must be exactly the whole set handed out.
        std::map<int, std::map<QString, std::shared_ptr<const StoredDocument>>> followed;
        int i = 0;
        for (const Step &step : GetParam().steps) {
            const ListenState::Outcome out = feed(state, step.response, form);
            EXPECT_EQ(describe(out), step.expected) << GetParam().name << " step " << i;
            for (const auto &snap : out.snapshots) {
                // The entry starts out empty, so the first snapshot of a target has to report each
                // of its documents as Added. It is kept across resets and repeated listens: a
                // subscriber is told only the difference from what it was last handed, not that
                // the server started over.
                auto &held = followed[snap.targetId];
                for (const DocumentChange &c : snap.state.changes) {
                    const QString &path = c.document->path;
                    switch (c.type) {
                    case DocumentChange::Type::Added:
                        EXPECT_FALSE(held.count(path)) << GetParam().name << " step " << i << ": added twice " << path.toStdString();
                        held[path] = c.document;
                        break;
                    case DocumentChange::Type::Modified:
                        EXPECT_TRUE(held.count(path)) << GetParam().name << " step " << i << ": modified unknown " << path.toStdString();
                        // This compares pointers, not fields: a modified document must come as a
                        // new object, since the one already handed out may still be in use and is
                        // const.
                        EXPECT_NE(held[path], c.document) << GetParam().name << " step " << i << ": modified but the same " << path.toStdString();
                        held[path] = c.document;
                        break;
                    case DocumentChange::Type::Removed:
                        EXPECT_EQ(held.erase(path), 1u) << GetParam().name << " step " << i << ": removed unknown " << path.toStdString();
                        break;
                    }
                }
                std::map<QString, std::shared_ptr<const StoredDocument>> whole;
                for (const auto &d : snap.state.documents)
                    whole[d->path] = d;
                // The maps hold shared pointers, so equality means the same objects under the same
                // paths. A change that carried an equal copy instead of the object in the document
                // list would fail here.
                EXPECT_EQ(held, whole) << GetParam().name << " step " << i << " target " << snap.targetId;
                // The order kept from hand-out to hand-out is the order a
                // full sort gives.
                EXPECT_EQ(snap.state.documents, state.sortedDocuments(snap.targetId)) << GetParam().name << " step " << i;
            }
            ++i;
        }
    }
};

TEST_P(ListenStateScenarios, EmitsWholeSnapshotsAtConsistentPoints)
{
    run(Form::Decoded);
}

// The same with every response as the server encoded it.
TEST_P(ListenStateScenarios, EmitsTheSameFromEncodedResponses)
{
    run(Form::Encoded);
}

// Each step pairs a response with the text expected from it. In the scenario that places documents
// one at a time, a=3, b=1, c=2 and d=0 give [d,b,c,a] ascending and [a,c,b,d] descending. After a
// loses its field, e=1 ties with b: ascending puts b before e, descending puts e before b, because
// the name follows the direction of the last order. Steps with "" between a reset and the next
// current matter as much as the others: they prove that a half-sent set is held back.
INSTANTIATE_TEST_SUITE_P(Table, ListenStateScenarios, ::testing::Values(
    Scenario{"first empty snapshot", {
        {added({2}), ""}, {current({2}), ""}, {consistent(), "2:[]"},
        {consistent(), ""}}},
    Scenario{"nothing before current", {
        {change({"a", int64_t{1}}, {2}), ""}, {consistent(), ""},
        {current({2}), ""}, {consistent(), "2:[a]"}}},
    Scenario{"whole result set as the emulator sends it, sorted", {
        {reset({2}), ""}, {change({"b", int64_t{2}}, {2}), ""}, {change({"a", int64_t{3}}, {2}), ""},
        {change({"c", int64_t{1}}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[c,b,a]"}}},
    Scenario{"descending order breaks ties by name descending", {
        {change({"a", int64_t{1}}, {4}), ""}, {change({"b", int64_t{1}}, {4}), ""}, {change({"c", int64_t{2}}, {4}), ""},
        {current({4}), ""}, {consistent(), "4:[c,b,a]"}}},
    Scenario{"documents put in their place one at a time, ties by name", {
        {change({"a", int64_t{1}}, {2, 4}), ""}, {change({"c", int64_t{1}}, {2, 4}), ""}, {current({2, 4}), ""},
        {consistent(), "2:[a,c] 4:[c,a]"},
        {change({"b", int64_t{1}}, {2, 4}), ""}, {consistent(), "2:[a,b,c] 4:[c,b,a]"},
        {change({"a", int64_t{3}}, {2, 4}), ""}, {consistent(), "2:[b,c,a] 4:[a,c,b]"},
        {change({"d", int64_t{0}}, {2, 4}), ""}, {change({"c", int64_t{2}}, {2, 4}), ""}, {consistent(), "2:[d,b,c,a] 4:[a,c,b,d]"},
        {change({"a", std::monostate{}}, {2, 4}), ""}, {consistent(), "2:[d,b,c] 4:[c,b,d]"},
        {change({"e", int64_t{1}}, {2, 4}), ""}, {consistent(), "2:[d,b,e,c] 4:[c,e,b,d]"},
        {deleted("b", {2, 4}), ""}, {change({"f", int64_t{5}}, {2, 4}), ""}, {consistent(), "2:[d,e,c,f] 4:[f,c,e,d]"}}},
    Scenario{"document missing the order field is left out", {
        {change({"a", int64_t{1}}, {2}), ""}, {change({"x", std::monostate{}}, {2}), ""},
        {current({2}), ""}, {consistent(), "2:[a]"}}},
    Scenario{"numbers before strings", {
        {change({"s", std::string("10")}, {2}), ""}, {change({"t", std::string("2")}, {2}), ""}, {change({"n", int64_t{99}}, {2}), ""},
        {current({2}), ""}, {consistent(), "2:[n,s,t]"}}},
    Scenario{"change, then only the changed target emits", {
        {change({"a", int64_t{1}}, {2, 4}), ""}, {current({}), ""}, {consistent(), "2:[a] 4:[a]"},
        {change({"b", int64_t{5}}, {2}), ""}, {consistent(), "2:[a,b]"},
        {change({"a", int64_t{9}}, {2}), ""}, {consistent(), "2:[b,a]"}}},
    Scenario{"document leaves one target, stays in the other", {
        {change({"a", int64_t{1}}, {2, 4}), ""}, {current({2, 4}), ""}, {consistent(), "2:[a] 4:[a]"},
        {change({"a", int64_t{2}}, {4}, {2}), ""}, {consistent(), "2:[] 4:[a]"}}},
    Scenario{"delete and remove", {
        {change({"a", int64_t{1}}, {2}), ""}, {change({"b", int64_t{2}}, {2}), ""}, {change({"c", int64_t{3}}, {2}), ""},
        {current({2}), ""}, {consistent(), "2:[a,b,c]"},
        {deleted("a", {2}), ""}, {removedFromQuery("c", {2}), ""}, {consistent(), "2:[b]"},
        {deleted("zz", {2}), ""}, {consistent(), ""}}},
    Scenario{"reset clears without emitting, next consistent point shows the new set", {
        {change({"a", int64_t{1}}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[a]"},
        {reset({2}), ""}, {change({"b", int64_t{1}}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[b]"}}},
    Scenario{"reset: what was re-sent so far is not handed out before the target is current again", {
        {change({"a", int64_t{1}, 10}, {2}), ""}, {change({"b", int64_t{2}, 10}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[a,b]"},
        {reset({2}), ""}, {change({"a", int64_t{1}, 10}, {2}), ""}, {consistent(), ""},
        {change({"c", int64_t{3}, 11}, {2}), ""}, {consistent(), ""},
        {current({2}), ""}, {consistent(), "2:[a,c]"}}},
    Scenario{"reset that re-sends the same set hands nothing out", {
        {change({"a", int64_t{1}, 10}, {2}), ""}, {change({"b", int64_t{2}, 10}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[a,b]"},
        {reset({2}), ""}, {change({"b", int64_t{2}, 10}, {2}), ""}, {change({"a", int64_t{1}, 10}, {2}), ""},
        {current({2}), ""}, {consistent(), ""},
        {change({"a", int64_t{5}, 12}, {2}), ""}, {consistent(), "2:[b,a]"}}},
    Scenario{"reset of one target leaves the other current", {
        {change({"a", int64_t{1}, 10}, {2, 4}), ""}, {current({2, 4}), ""}, {consistent(), "2:[a] 4:[a]"},
        {reset({2}), ""}, {change({"b", int64_t{2}, 11}, {4}), ""}, {consistent(), "4:[b,a]"},
        {change({"b", int64_t{2}, 11}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[b]"}}},
    Scenario{"no-change for given targets is not a consistent point", {
        {current({2}), ""}, {noChangeFor({2}), ""}, {consistent(), "2:[]"}}},
    Scenario{"existence filter that agrees changes nothing", {
        {change({"a", int64_t{1}}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[a]"},
        {existenceFilter(2, 1), ""}, {consistent(), ""}}},
    Scenario{"existence filter mismatch listens again from scratch", {
        {change({"a", int64_t{1}}, {2}), ""}, {change({"b", int64_t{2}}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[a,b]"},
        {existenceFilter(2, 1), "~2"}, {consistent(), ""},
        {change({"b", int64_t{2}}, {2}), ""}, {current({2}), ""}, {consistent(), "2:[b]"}}},
    Scenario{"target removed with an error reaches only that target", {
        {current({2, 4}), ""}, {consistent(), "2:[] 4:[]"},
        {targetError(4, 7, "Missing or insufficient permissions."), "!4:Missing or insufficient permissions."},
        {change({"a", int64_t{1}}, {2, 4}), ""}, {consistent(), "2:[a]"}}},
    Scenario{"changes for unknown targets are ignored", {
        {change({"a", int64_t{1}}, {8}), ""}, {current({2}), ""}, {consistent(), "2:[]"}}}
), [](const ::testing::TestParamInfo<Scenario> &info) {
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, so other
    // characters become '_': "delete and remove" runs as delete_and_remove. Names in a table must
    // still differ after this. The cast is needed because isalnum is undefined for a negative
    // char.
    std::string n = info.param.name;
    for (char &c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// What one hand-out reports as changed, sorted: "+a" added, "~b" modified, "-c" removed.
std::string describeChanges(const ListenState::Outcome &o)
{
    // Changes of all snapshots go into one list without their target ids, so this is meant for a
    // state with one target, as in the test that uses it.
    std::vector<std::string> parts;
    for (const auto &snap : o.snapshots) {
        for (const DocumentChange &c : snap.state.changes) {
            const char mark = c.type == DocumentChange::Type::Added ? '+' : c.type == DocumentChange::Type::Modified ? '~' : '-';
            parts.push_back(mark + c.document->id.toStdString());
        }
    }
    // Sorts by id, skipping the mark in front, so the text does not depend on the order in which
    // the state lists its changes: "~b -c +d" and not grouped by kind.
    std::sort(parts.begin(), parts.end(), [](const std::string &a, const std::string &b) { return a.substr(1) < b.substr(1); });
    std::string s;
    for (const auto &p : parts)
        s += (s.empty() ? "" : " ") + p;
    return s;
}

// Responses given decoded, or as the server encoded them.
class ListenStateForms : public ::testing::TestWithParam<Form> {};
// Runs each test of this fixture once through apply() and once through applyEncoded(), which may
// skip decoding a document already held. The expectations are shared, so that shortcut must not
// show in the results.
INSTANTIATE_TEST_SUITE_P(Both, ListenStateForms, ::testing::Values(Form::Decoded, Form::Encoded),
                         [](const ::testing::TestParamInfo<Form> &info) { return info.param == Form::Decoded ? "decoded" : "encoded"; });

TEST_P(ListenStateForms, HandsOutWhatChangedSinceTheLastHandOut)
{
    ListenState state(kRoot);
    state.addTarget(2, {{QStringLiteral("n"), false}});
    // The field n follows from the letter: a gets 1, b gets 2 and c gets 3, each with update time
    // 10.
    for (const char *id : {"a", "b", "c"})
        feed(state, change({id, int64_t{id[0] - 'a' + 1}, 10}, {2}), GetParam());
    feed(state, current({2}), GetParam());
    auto out = feed(state, consistent(), GetParam());
    EXPECT_EQ(describeChanges(out), "+a +b +c");
    // Holding the pointer keeps the object alive, so the comparison after the reset cannot match
    // by chance through a reused address. Index 0 is a, which has the lowest n.
    const auto firstA = out.snapshots.at(0).state.documents.at(0);

    // The server sends the whole set again: a unchanged, b changed, c gone, d new.
    feed(state, reset({2}), GetParam());
    // Same update time as the copy handed out before, so a must not be reported as changed,
    // although the reset made the server send it again.
    feed(state, change({"a", int64_t{1}, 10}, {2}), GetParam());
    feed(state, change({"b", int64_t{5}, 11}, {2}), GetParam());
    feed(state, change({"d", int64_t{4}, 12}, {2}), GetParam());
    // The target has not been marked current since its reset. Handing out now would report c as
    // removed merely because the server has not finished sending.
    EXPECT_EQ(describe(feed(state, consistent(), GetParam())), "");
    feed(state, current({2}), GetParam());
    out = feed(state, consistent(), GetParam());
    // The values are now a=1, d=4 and b=5, so b moves behind d.
    EXPECT_EQ(describe(out), "2:[a,d,b]");
    EXPECT_EQ(describeChanges(out), "~b -c +d");
    EXPECT_EQ(out.snapshots.at(0).state.documents.at(0), firstA) << "an unchanged document is handed out as the same object";

    // Written again with the same fields (a new update time) is a change,
    // deleted and written again too; a delete alone is a removal.
    feed(state, change({"a", int64_t{1}, 13}, {2}), GetParam());
    feed(state, deleted("d", {2}), GetParam());
    feed(state, change({"d", int64_t{4}, 14}, {2}), GetParam());
    feed(state, deleted("b", {2}), GetParam());
    // Changes are measured from the last hand-out, not message by message. The delete of d
    // followed by its new write therefore comes out as one "~d" rather than a removal and an
    // addition, while b, which was not written again, is "-b".
    out = feed(state, consistent(), GetParam());
    EXPECT_EQ(describeChanges(out), "~a -b ~d");
    EXPECT_EQ(describe(out), "2:[a,d]");
}

// Each target's resume token after a step: "2:t 4:" ("-" for no such target).
std::string tokens(const ListenState &state)
{
    // Target 6 is listed although the tests start with only 2 and 4, so that a case can add it
    // later. "-" means that there is no such target and an empty text means a target without a
    // token; hasTarget() is asked first so that no token is requested for an unknown target.
    std::string s;
    for (const int id : {2, 4, 6})
        s += (s.empty() ? "" : " ") + std::to_string(id) + ":" + (state.hasTarget(id) ? state.resumeToken(id) : "-");
    return s;
}
// Has no target ids, so the token holds for all targets. Unlike consistent() it has no read time,
// so these cases look at tokens alone.
v1::ListenResponse tokenForAll(const std::string &token) { return targetChange(v1::TargetChange::NO_CHANGE, {}, token); }

// A step is any action on the state, because tokens are also affected by calls that are not
// responses: adding or removing a target and losing the connection.
struct TokenStep { std::function<void(ListenState &)> act; std::string expected; };
struct TokenCase { const char *name; std::vector<TokenStep> steps; };
void PrintTo(const TokenCase &c, std::ostream *os) { *os << c.name; }
// The response is captured by value, since the function is stored in the table and runs long after
// the argument is gone. The outcome is dropped because these cases look only at tokens.
std::function<void(ListenState &)> respond(v1::ListenResponse r) { return [r](ListenState &s) { s.apply(r); }; }

class ListenStateTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ListenStateTokens, EachTargetResumesFromTheLastTokenThatWasForIt)
{
    ListenState state(kRoot);
    // No order is given, as documents play no part here. Both targets start with an empty token,
    // and they hold no documents, so a filter with a count of 5 is a mismatch.
    state.addTarget(2, {});
    state.addTarget(4, {});
    int i = 0;
    for (const TokenStep &step : GetParam().steps) {
        step.act(state);
        EXPECT_EQ(tokens(state), step.expected) << GetParam().name << " step " << i++;
    }
}

// In the first case "t2" reaches target 2 alone, then "all" replaces it and also fills target 4.
// The filter claims 5 documents where target 2 holds none, so its token is cleared: resuming from
// it would bring only later changes and never the documents that are missing. Target 4 keeps
// "all". A target added after a token for all must not take that token either, since the token
// vouches for nothing the new target has received.
INSTANTIATE_TEST_SUITE_P(Table, ListenStateTokens, ::testing::Values(
    TokenCase{"own token, then one for all", {
        {respond(current({2}, "t2")), "2:t2 4: 6:-"},
        {respond(tokenForAll("all")), "2:all 4:all 6:-"},
        {respond(existenceFilter(2, 5)), "2: 4:all 6:-"}}},  // a mismatch starts the target over
    TokenCase{"own token after one for all, then one for all again", {
        {respond(tokenForAll("a1")), "2:a1 4:a1 6:-"},
        {respond(current({4}, "t4")), "2:a1 4:t4 6:-"},
        {respond(noChangeFor({2})), "2:a1 4:t4 6:-"},
        {respond(tokenForAll("a2")), "2:a2 4:a2 6:-"}}},
    TokenCase{"a target added after a token for all does not resume from it", {
        {respond(tokenForAll("a1")), "2:a1 4:a1 6:-"},
        {[](ListenState &s) { s.addTarget(6, {}); }, "2:a1 4:a1 6:"},
        {respond(tokenForAll("a2")), "2:a2 4:a2 6:a2"}}},
    TokenCase{"a target removed and added again starts without a token", {
        {respond(tokenForAll("a1")), "2:a1 4:a1 6:-"},
        {[](ListenState &s) { s.removeTarget(4); }, "2:a1 4:- 6:-"},
        {[](ListenState &s) { s.addTarget(4, {}); }, "2:a1 4: 6:-"}}},
    TokenCase{"a target started over drops a token for all", {
        {respond(tokenForAll("a1")), "2:a1 4:a1 6:-"},
        {respond(existenceFilter(4, 5)), "2:a1 4: 6:-"},
        {respond(current({4}, "t4")), "2:a1 4:t4 6:-"}}},
    TokenCase{"tokens outlive a lost connection", {
        {respond(current({2}, "t2")), "2:t2 4: 6:-"},
        {respond(tokenForAll("a1")), "2:a1 4:a1 6:-"},
        {[](ListenState &s) { s.connectionLost(); }, "2:a1 4:a1 6:-"}}}
), [](const ::testing::TestParamInfo<TokenCase> &info) {
    std::string n = info.param.name;
    for (char &c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST_P(ListenStateForms, ConnectionLossKeepsDocumentsAndWaitsForCurrent)
{
    ListenState state(kRoot);
    state.addTarget(2, {{QStringLiteral("n"), false}});
    feed(state, change({"a", int64_t{1}}, {2}), GetParam());
    feed(state, current({2}, "tok"), GetParam());
    EXPECT_EQ(describe(feed(state, consistent(), GetParam())), "2:[a]");
    EXPECT_TRUE(state.isAcknowledged(2));

    // Drops what belonged to the stream, the acknowledgement and being current, but keeps the
    // documents and the token. They belong together: a token without its documents would leave
    // gaps that the server does not fill again.
    state.connectionLost();
    EXPECT_FALSE(state.isAcknowledged(2));
    EXPECT_EQ(state.resumeToken(2), "tok");
    // Resumed: the server sends only what changed since the token.
    feed(state, change({"b", int64_t{0}}, {2}), GetParam());
    EXPECT_EQ(describe(feed(state, consistent(), GetParam())), "");  // not current yet
    feed(state, current({2}), GetParam());
    // b has n=0 and so comes before a, which was not sent again and is here only because it was
    // kept over the lost connection.
    EXPECT_EQ(describe(feed(state, consistent(), GetParam())), "2:[b,a]");
}

TEST_P(ListenStateForms, ConnectionLostDuringAResetResumesFromWhatWasHeld)
{
    ListenState state(kRoot);
    state.addTarget(2, {{QStringLiteral("n"), false}});
    feed(state, change({"a", int64_t{1}, 10}, {2}), GetParam());
    feed(state, change({"b", int64_t{2}, 10}, {2}), GetParam());
    feed(state, current({2}, "tok"), GetParam());
    EXPECT_EQ(describe(feed(state, consistent(), GetParam())), "2:[a,b]");

    // From here two sets matter: the one held when "tok" arrived and the one being sent anew,
    // which has only a when the connection goes.
    feed(state, reset({2}), GetParam());
    feed(state, change({"a", int64_t{1}, 10}, {2}), GetParam());
    // The token still describes the set from before the reset, so the state has to return to that
    // set. If it kept the partial one, b would be lost for good: the server has no reason to send
    // it again after "tok".
    state.connectionLost();
    // Resumed from the token: only the change since then comes.
    feed(state, change({"c", int64_t{3}, 11}, {2}), GetParam());
    feed(state, current({2}), GetParam());
    EXPECT_EQ(describe(feed(state, consistent(), GetParam())), "2:[a,b,c]");
    EXPECT_EQ(state.documentCount(2), 3u);
}

// Encodes a length the way protobuf does: seven bits a byte, lowest first, with the high bit set
// while more bytes follow. For 300 the first byte is 0x2c with the high bit, 0xac, and the rest is
// 2, giving ac 02.
std::string varint(uint64_t v)
{
    std::string s;
    // The body runs before the test so that 0 still yields one byte; an empty length would make
    // the reader take the next byte for it.
    do {
        s += static_cast<char>((v & 0x7f) | (v > 0x7f ? 0x80 : 0));
        v >>= 7;
    } while (v);
    return s;
}
// A document change as the server would encode it, but with fields that no
// decoder accepts: only a state that never decodes it can take it.
std::string unreadableChange(const std::string &id, int64_t updated, std::vector<int> targets, std::vector<int> removed = {})
{
    // The name and the update time stay readable, because they are what the state needs to
    // recognise a document without decoding its fields.
    v1::Document doc;
    doc.set_name(kRoot + "/c/" + id);
    doc.mutable_update_time()->set_seconds(updated);
    const std::string document = doc.SerializeAsString() + std::string("\x12\x02\x0a\xff", 4);  // fields: an entry cut short
    // Holds only the target ids. Protobuf fields may simply be placed one after another, so its
    // bytes can follow the hand-made document and the two together read as one DocumentChange.
    v1::DocumentChange dc;
    for (int t : targets) dc.add_target_ids(t);
    for (int t : removed) dc.add_removed_target_ids(t);
    // Each layer is a tag byte, the length of what follows and then the content. The lengths are
    // computed from the finished inner bytes, so the message is sound on the outside and broken
    // only within the document's fields.
    const std::string change = "\x0a" + varint(document.size()) + document + dc.SerializeAsString();
    return "\x1a" + varint(change.size()) + change;
}

// In `taken`, true means that applyEncoded() returned an outcome and false that it returned none.
struct EncodedCase { const char *name; std::string encoded; bool taken; };
void PrintTo(const EncodedCase &c, std::ostream *os) { *os << c.name; }

class ListenStateEncoded : public ::testing::TestWithParam<EncodedCase> {};

// Uses unreadable fields as a probe: if the state accepts such a message, it cannot have decoded
// the document, and if it refuses, it tried to.
TEST_P(ListenStateEncoded, DecodesOnlyDocumentsItDoesNotHoldAtThatUpdateTime)
{
    // a is held by target 2 only, b by both, each at update time 10.
    ListenState state(kRoot);
    state.addTarget(2, {{QStringLiteral("n"), false}});
    state.addTarget(4, {{QStringLiteral("n"), false}});
    state.apply(change({"a", int64_t{1}, 10}, {2}));
    state.apply(change({"b", int64_t{2}, 10}, {2, 4}));
    state.apply(current({2, 4}));
    ASSERT_EQ(describe(state.apply(consistent())), "2:[a,b] 4:[b]");
    // These are vectors of shared pointers, so the comparisons at the end check that the very same
    // objects are still held, not just equal ones.
    const auto before2 = state.sortedDocuments(2), before4 = state.sortedDocuments(4);
    // Guards the probe itself. If the full parser accepted these bytes, an accepted message would
    // prove nothing about decoding having been skipped.
    ASSERT_FALSE(v1::ListenResponse().ParseFromString(unreadableChange("a", 10, {2}))) << "the fields must be unreadable";

    const std::optional<ListenState::Outcome> out = state.applyEncoded(GetParam().encoded);
    EXPECT_EQ(out.has_value(), GetParam().taken);
    // An accepted message only repeats what is held or concerns an unknown target, and it is no
    // consistent point, so it must lead to nothing.
    if (out)
        EXPECT_EQ(describe(*out), "");
    // Either way the held sets stand as they were, the very same documents.
    EXPECT_EQ(describe(state.apply(consistent())), "");
    EXPECT_EQ(state.sortedDocuments(2), before2);
    EXPECT_EQ(state.sortedDocuments(4), before4);
}

// Skipping needs each named target to hold the document at exactly that update time. a at time 10
// for target 2 qualifies; time 11 or 9 does not, and neither does {2, 4}, because target 4 has no
// copy of a. An earlier time is decoded too, so the test is for equality and not for "not newer".
// Leaving a target also goes through decoding.
INSTANTIATE_TEST_SUITE_P(Table, ListenStateEncoded, ::testing::Values(
    EncodedCase{"sent again at the same update time", unreadableChange("a", 10, {2}), true},
    EncodedCase{"sent again to both targets that hold it", unreadableChange("b", 10, {4, 2}), true},
    EncodedCase{"for a target this stream does not carry", unreadableChange("z", 10, {8}), true},
    EncodedCase{"a later update time is decoded", unreadableChange("a", 11, {2}), false},
    EncodedCase{"an earlier update time is decoded", unreadableChange("a", 9, {2}), false},
    EncodedCase{"a target that does not hold it yet", unreadableChange("a", 10, {2, 4}), false},
    EncodedCase{"leaving a target is decoded", unreadableChange("b", 10, {2}, {4}), false},
    EncodedCase{"a new document", unreadableChange("c", 10, {2}), false},
    EncodedCase{"cut short", change({"a", int64_t{1}, 10}, {2}).SerializeAsString().substr(0, 20), false},
    EncodedCase{"not a response", std::string("\xff\xff\xff", 3), false}
), [](const ::testing::TestParamInfo<EncodedCase> &info) {
    std::string n = info.param.name;
    for (char &c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(ListenState, DocumentsCarryPathIdAndFields)
{
    ListenState state(kRoot);
    state.addTarget(2, {});
    v1::ListenResponse r = change({"a1", int64_t{7}}, {2});
    // A reference into r, so the fields added below land in the message that is applied. They have
    // to be filled in before apply().
    auto &fields = *r.mutable_document_change()->mutable_document()->mutable_fields();
    fields["when"].mutable_timestamp_value()->set_seconds(1700000000);
    fields["when"].mutable_timestamp_value()->set_nanos(5000);
    fields["ref"].set_reference_value(kRoot + "/tables/t/tables/3");
    fields["list"].mutable_array_value()->add_values()->set_double_value(1.5);
    (*fields["map"].mutable_map_value()->mutable_fields())["k"].set_boolean_value(true);
    fields["none"].set_null_value(google::protobuf::NULL_VALUE);
    state.apply(r);
    state.apply(current({2}));
    const auto out = state.apply(consistent());
    // The sizes are asserted, not just expected, because the lines below index into both lists.
    ASSERT_EQ(out.snapshots.size(), 1u);
    ASSERT_EQ(out.snapshots[0].state.documents.size(), 1u);
    // Refers to an object owned through `out`, which therefore has to live until the end of the
    // test.
    const StoredDocument &d = *out.snapshots[0].state.documents[0];
    EXPECT_EQ(d.id, QStringLiteral("a1"));
    EXPECT_EQ(d.path, QStringLiteral("c/a1"));
    EXPECT_EQ(d.data["n"], 7);
    // Checked apart from the value, as an equal number does not prove that the integer was kept an
    // integer and not turned into a double.
    EXPECT_TRUE(d.data["n"].is_number_integer());
    // JSON has no timestamp or reference type, so each becomes an object with one marked key,
    // which keeps it apart from a plain number or string. The nanoseconds are kept whole, and the
    // reference below keeps its full name, unlike the document's own path, which loses the prefix.
    EXPECT_EQ(d.data["when"], (DocumentData{{"$timestamp", {{"seconds", 1700000000}, {"nanos", 5000}}}}));
    EXPECT_EQ(d.data["ref"], (DocumentData{{"$reference", kRoot + "/tables/t/tables/3"}}));
    EXPECT_EQ(d.data["list"][0], 1.5);
    EXPECT_EQ(d.data["map"]["k"], true);
    EXPECT_TRUE(d.data["none"].is_null());
}

// Checks the order that sorting by a field rests on: first by type, then by value within it.
// Integers and doubles count as one type and mix by value (1, 1.5, 2), with NaN ahead of all
// numbers. Strings go by their bytes, so "10" comes before "2", "Z" before "a", and "é" after
// both.
TEST(ValueOrdering, TypeOrderAndWithinTypes)
{
    auto str = [](const std::string &s) { v1::Value v; v.set_string_value(s); return v; };
    auto dbl = [](double d) { v1::Value v; v.set_double_value(d); return v; };
    auto ts = [](int64_t s, int n) { v1::Value v; v.mutable_timestamp_value()->set_seconds(s); v.mutable_timestamp_value()->set_nanos(n); return v; };
    v1::Value null; null.set_null_value(google::protobuf::NULL_VALUE);
    v1::Value f; f.set_boolean_value(false);
    v1::Value t; t.set_boolean_value(true);
    v1::Value arr; arr.mutable_array_value()->add_values()->set_integer_value(1);
    v1::Value map; (*map.mutable_map_value()->mutable_fields())["a"].set_integer_value(1);
    // Strictly increasing.
    const std::vector<v1::Value> ordered = {null, f, t, dbl(std::nan("")), dbl(-1.5), intValue(1), dbl(1.5), intValue(2),
        ts(1, 0), ts(1, 1), ts(2, 0), str(""), str("10"), str("2"), str("Z"), str("a"), str("é"), arr, map};
    // Neighbours are enough to pin down the whole list if the comparison is transitive. Each pair
    // is compared both ways round, so a result that ignores the order of its arguments is caught.
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(compareValues(ordered[i], ordered[i + 1]), 0) << i;
        EXPECT_GT(compareValues(ordered[i + 1], ordered[i]), 0) << i;
    }
    // Equal across the two number types, so documents with 1 and 1.0 count as a tie, which the
    // document name then has to break.
    EXPECT_EQ(compareValues(intValue(1), dbl(1.0)), 0);
    // NaN has to equal itself here, unlike with the C++ operators; otherwise sorting documents
    // that hold it would have no consistent order.
    EXPECT_EQ(compareValues(dbl(std::nan("")), dbl(std::nan(""))), 0);
    // A name that is the beginning of another comes first, and the longer one still stays ahead of
    // "c/b", because the second segment already decides: a before b.
    EXPECT_LT(compareDocumentNames("c/a", "c/a/x/y"), 0);
    EXPECT_LT(compareDocumentNames("c/a/x/y", "c/b"), 0);
}
