// The engine's error object: report callbacks that change the list during a report, and
// the bounded records of what went out. Each test uses an error object of its own.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Vision/VisApiError.h"

namespace {
// The user data of a report callback: counts its calls and runs an action in each.
struct Probe {
  int calls = 0;
  std::function<void()> action;
};

BOOL CallProbe(const char*, VisApiMessageType_e, void* userData) {
  Probe* p = static_cast<Probe*>(userData);
  ++p->calls;
  if (p->action) p->action();
  return TRUE;
}
}  // namespace

// A report calls the callbacks added when it starts and still added at their turn; the
// first callback of each case changes the list (or throws) during the report.
TEST(ErrorReport, CallbacksChangedDuringAReport) {
  struct Case {
    const char* name;
    // Runs in the first callback's call; `second` may be freed (and then set to null).
    std::function<void(VisError_cl&, Probe*& second, Probe& late)> during;
    int secondCallsInReport;  // the second callback's calls in the report (-1: freed)
    int lateCallsInReport;
    bool throws;  // the first callback throws: the report contains it
  };
  const Case cases[] = {
      {"an earlier callback removes a later one and frees its user data",
       [](VisError_cl& err, Probe*& second, Probe&) {
         err.RemoveReportCallback(&CallProbe, second);
         delete second;
         second = nullptr;
       },
       -1, 0, false},
      {"an earlier callback removes a later one", [](VisError_cl& err, Probe*& second, Probe&) { err.RemoveReportCallback(&CallProbe, second); }, 0, 0,
       false},
      {"a callback added during the report waits for the next one",
       [](VisError_cl& err, Probe*&, Probe& late) { err.AddReportCallback(&CallProbe, &late); }, 1, 0, false},
      {"a callback removed and added again joins as a new one",
       [](VisError_cl& err, Probe*& second, Probe&) {
         err.RemoveReportCallback(&CallProbe, second);
         err.AddReportCallback(&CallProbe, second);
       },
       0, 0, false},
      // Contained where the engine calls it: the report goes on with the later callbacks.
      {"a callback that throws is contained",
       [](VisError_cl&, Probe*&, Probe&) { throw std::runtime_error("callback failed"); }, 1, 0, true},
  };
  for (const Case& c : cases) {
    VisError_cl err;
    Probe first, late;
    Probe* second = new Probe;
    bool ran = false;
    first.action = [&] {
      if (ran) return;
      ran = true;
      c.during(err, second, late);
    };
    err.AddReportCallback(&CallProbe, &first);
    err.AddReportCallback(&CallProbe, second);
    EXPECT_NO_THROW(err.Warning("report %d", 1)) << c.name;
    EXPECT_EQ(err.GetContainedThrowCount(), c.throws ? 1u : 0u) << c.name;
    EXPECT_EQ(first.calls, 1) << c.name;
    if (c.secondCallsInReport < 0) {
      EXPECT_EQ(second, nullptr) << c.name;
    } else {
      ASSERT_NE(second, nullptr) << c.name;
      EXPECT_EQ(second->calls, c.secondCallsInReport) << c.name;
    }
    EXPECT_EQ(late.calls, c.lateCallsInReport) << c.name;

    // The next report calls exactly the callbacks added now, each once.
    const int listed = err.GetReportCallbackCount();
    const int before = first.calls + (second ? second->calls : 0) + late.calls;
    err.FatalError("report %d", 2);
    EXPECT_EQ(first.calls + (second ? second->calls : 0) + late.calls, before + listed) << c.name;
    EXPECT_EQ(first.calls, 2) << c.name;

    err.RemoveReportCallback(&CallProbe, &first);
    err.RemoveReportCallback(&CallProbe, second);
    err.RemoveReportCallback(&CallProbe, &late);
    EXPECT_EQ(err.GetReportCallbackCount(), 0) << c.name;
    delete second;
  }
}

// Callbacks removing themselves and each other during nested reports: each is called in
// a report only while it is still added at its turn.
TEST(ErrorReport, NestedReportsAndSelfRemoval) {
  VisError_cl err;
  Probe a, b, c;
  a.action = [&] {
    if (a.calls == 1) err.Warning("inner");  // a nested report: a, b and c in order
  };
  b.action = [&] {
    err.RemoveReportCallback(&CallProbe, &b);  // itself, in the inner report
    err.RemoveReportCallback(&CallProbe, &c);
  };
  for (Probe* p : {&a, &b, &c}) err.AddReportCallback(&CallProbe, p);
  err.Warning("outer");
  EXPECT_EQ(a.calls, 2);  // outer, inner
  EXPECT_EQ(b.calls, 1);  // inner only: the outer report's turn came after it left
  EXPECT_EQ(c.calls, 0);
  EXPECT_EQ(err.GetReportCallbackCount(), 1);
  err.Warning("again");
  EXPECT_EQ(a.calls, 3);
  EXPECT_EQ(err.GetWarnings(), (std::vector<std::string>{"outer", "inner", "again"}));
  err.RemoveReportCallback(&CallProbe, &a);
}

// Each kind keeps the newest texts in the order they went out, also when read between
// texts once the records have gone round; the counts go on; one reset empties all.
TEST(ErrorRecords, KeepTheNewestOfEachKind) {
  struct Kind {
    const char* name;
    void (*emit)(VisError_cl&, const std::string&);
    const std::vector<std::string>& (VisError_cl::*texts)() const;
    size_t (VisError_cl::*count)() const;
  };
  const Kind kinds[] = {
      {"system messages", [](VisError_cl& e, const std::string& t) { e.SystemMessage(t.c_str()); }, &VisError_cl::GetSystemMessages,
       &VisError_cl::GetSystemMessageCount},
      {"warnings", [](VisError_cl& e, const std::string& t) { e.Warning("%s", t.c_str()); }, &VisError_cl::GetWarnings,
       &VisError_cl::GetWarningCount},
      {"fatal errors", [](VisError_cl& e, const std::string& t) { e.FatalError("%s", t.c_str()); }, &VisError_cl::GetFatalErrors,
       &VisError_cl::GetFatalErrorCount},
  };
  const size_t n = VisError_cl::MAX_RECORDS;
  for (const Kind& k : kinds) {
    VisError_cl err;
    auto text = [](size_t i) { return "line " + std::to_string(i); };
    for (size_t i = 0; i < n + 5; ++i) k.emit(err, text(i));
    const std::vector<std::string>& kept = (err.*k.texts)();
    ASSERT_EQ(kept.size(), n) << k.name;
    EXPECT_EQ(kept.front(), text(5)) << k.name;
    EXPECT_EQ(kept.back(), text(n + 4)) << k.name;
    // Read in the middle of a second round, then past its end.
    for (size_t i = n + 5; i < 2 * n + 7; ++i) {
      k.emit(err, text(i));
      if (i == n + 100) { EXPECT_EQ((err.*k.texts)().front(), text(101)) << k.name; }
    }
    const std::vector<std::string>& again = (err.*k.texts)();
    ASSERT_EQ(again.size(), n) << k.name;
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(again[i], text(n + 7 + i)) << k.name << " " << i;
    EXPECT_EQ((err.*k.count)(), 2 * n + 7) << k.name;
    err.ClearRecords();
    EXPECT_TRUE((err.*k.texts)().empty()) << k.name;
    EXPECT_EQ((err.*k.count)(), 0u) << k.name;
    k.emit(err, "after the reset");
    EXPECT_EQ((err.*k.texts)(), (std::vector<std::string>{"after the reset"})) << k.name;
  }
  // One reset for every kind.
  VisError_cl err;
  err.SystemMessage("s");
  err.Warning("w");
  err.FatalError("f");
  err.ClearRecords();
  EXPECT_TRUE(err.GetSystemMessages().empty() && err.GetWarnings().empty() && err.GetFatalErrors().empty());
  EXPECT_EQ(err.GetSystemMessageCount() + err.GetWarningCount() + err.GetFatalErrorCount(), 0u);
}

// A record keeps at most MAX_RECORD_TEXT characters of a text; an empty message is a record too.
TEST(ErrorRecords, LongAndEmptyTexts) {
  VisError_cl err;
  const std::string longText(3 * VisError_cl::MAX_RECORD_TEXT, 'x');
  err.SystemMessage(longText.c_str());
  err.SystemMessage("");
  err.SystemMessage(nullptr);
  const std::vector<std::string>& kept = err.GetSystemMessages();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], longText.substr(0, VisError_cl::MAX_RECORD_TEXT));
  EXPECT_EQ(kept[1], "");
  EXPECT_EQ(kept[2], "");
}

namespace {
// A host's listener of lines that throws at every line it hears.
void ThrowingListener(VisApiMessageType_e, const char* text) { throw std::runtime_error(std::string("listener failed at ") + text); }
BOOL ThrowingCallback(const char*, VisApiMessageType_e, void*) { throw std::runtime_error("callback failed"); }
}  // namespace

// A line may come from a destructor or a C callback, which cannot pass an exception on: the
// output listener's and the report callbacks' exceptions are contained where the engine
// calls them. Whoever wrote the line goes on, the other callbacks are called, the failure is
// kept in the warning records (not sent out again) and counted until the records' reset.
TEST(ErrorReport, ListenersAndCallbacksThatThrowAreContained) {
  struct Case {
    const char* name;
    bool listener;  // the output listener throws
    bool callback;  // the first report callback throws
    void (*write)(VisError_cl&);
    size_t sent;  // reports the second callback hears (warnings and errors)
    size_t contained;
  };
  const Case cases[] = {
      {"a listener at a system message", true, false, [](VisError_cl& e) { e.SystemMessage("line"); }, 0, 1},
      {"a listener at a warning", true, false, [](VisError_cl& e) { e.Warning("line"); }, 1, 1},
      {"a listener at a fatal error", true, false, [](VisError_cl& e) { e.FatalError("line"); }, 1, 1},
      {"a callback at a warning", false, true, [](VisError_cl& e) { e.Warning("line"); }, 1, 1},
      {"both at a warning", true, true, [](VisError_cl& e) { e.Warning("line"); }, 1, 2},
      {"both at two warnings", true, true,
       [](VisError_cl& e) {
         e.Warning("line");
         e.Warning("again");
       },
       2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisError_cl err;
    Probe second;
    if (c.listener) err.SetOutputListener(&ThrowingListener);
    if (c.callback) err.AddReportCallback(&ThrowingCallback, nullptr);
    err.AddReportCallback(&CallProbe, &second);
    EXPECT_NO_THROW(c.write(err));
    EXPECT_EQ((size_t)second.calls, c.sent);
    EXPECT_EQ(err.GetContainedThrowCount(), c.contained);
    // Each failure is kept among the warnings, after the line that caused it, naming who threw.
    size_t kept = 0;
    for (const std::string& w : err.GetWarnings())
      if (w.find("(contained where the engine called it)") != std::string::npos) {
        ++kept;
        EXPECT_TRUE(w.find("The output listener threw: listener failed at") == 0 || w.find("A report callback threw: callback failed") == 0) << w;
      }
    EXPECT_EQ(kept, c.contained);
    // The records' reset takes the count too.
    err.ClearRecords();
    EXPECT_EQ(err.GetContainedThrowCount(), 0u);
    err.RemoveReportCallback(&ThrowingCallback, nullptr);
    err.RemoveReportCallback(&CallProbe, &second);
  }
}
