// Feeds arbitrary bytes to the driver as the list text and checks the outcome against the
// reference model of the test tree: the same two report lines, or a fatal stop of the same
// identity, the same check at the same place in its walk. The build's verdict and explanation of
// the list must name the same stop, or none. Sanitizer reports and crashes are findings in their
// own right.
//
// tools/fuzz caps an input at 512 bytes, which leaves two things out of its reach: the sort's
// bitmap on the heap (over 1024 values) and the line-feed count past its first block of 255 words
// (over 2040 bytes). The reader's word paths need only 16 bytes and are within reach. The
// differential test's whole runs over long lists, and the reader's and the sort's own tests, cover
// what lies beyond.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "list_check.h"
#include "reference.h"
#include "report.h"
#include "stop.h"

namespace {

[[noreturn]] void mismatch(std::string_view text, const std::string& expected, const std::string& got,
                           const char* what = "outcome differs from the reference model") {
  std::fprintf(stderr, "%s\n  list text: %zu bytes\n  expected: %s\n  got:      %s\n", what, text.size(),
               expected.c_str(), got.c_str());
  std::abort();
}

std::string show(rt::StopId id) { return "check " + std::to_string(id.check) + " at " + std::to_string(id.at); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const reference::Run expected = reference::run(text);

  std::string report;
  const auto stop = testing_support::stop_of([&] {
    const tarvik::Report r = tarvik::make_report(text);
    report = std::string(r.census.view()) + std::string(r.paths.view());
  });

  if (expected.report) {
    if (stop) mismatch(text, *expected.report, show(stop->id));
    if (report != *expected.report) mismatch(text, *expected.report, report);
  } else {
    const rt::StopId want = tarvik::stop_id(expected.stop->check, expected.stop->at);
    if (!stop) mismatch(text, show(want), report);
    if (stop->id != want) mismatch(text, show(want), show(stop->id));
  }
  // The build's check names the stop it explains by its identity, which must be the run's own.
  const auto verdict = tarvik::run_verdict(text);
  const rt::StopId run = stop ? stop->id : rt::StopId{};
  const rt::StopId verdict_id = verdict.stop ? verdict.stop->id : rt::StopId{};
  if (verdict.stop.has_value() != stop.has_value() || verdict_id != run)
    mismatch(text, stop ? show(run) : "no stop", verdict.stop ? show(verdict_id) : "no stop",
             "the build's verdict differs");
  const rt::StopId explained = tarvik::explain_list(text, verdict).explained;
  if (explained != run) mismatch(text, show(run), show(explained), "the list check explains another stop");
  return 0;
}
