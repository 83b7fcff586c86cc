#include "stdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fatal.h"
#include "raw_write.h"
#include "text.h"

namespace rt {
namespace {

// A descriptor that is not open at all, as opposed to one open in a way that refuses writes.
bool not_open(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Writes `s` whole. A descriptor that is not open at all counts as written: there is nobody to
// tell, and the output is dropped. One that is open but refuses writes (read-only, or the read
// end of a pipe) fails like any other.
WriteResult write_or_drop(int fd, std::string_view s) {
  const WriteResult result = write_all(fd, s);
  if (result.error.number == EBADF && not_open(fd)) return {s.size(), {}};
  return result;
}

// Hands the first `size` buffered bytes over; whatever was not taken stays at the front.
WriteError hand_over(LineWriter& w, std::size_t size) {
  const WriteResult result = write_or_drop(w.fd, {w.buffer, size});
  const std::size_t taken = result.taken;
  if (taken != 0 && taken != w.used) std::copy(w.buffer + taken, w.buffer + w.used, w.buffer);
  w.used -= taken;
  return result.error;
}

[[noreturn]] void stop_printing(WriteError e, Location where = Location::here()) {
  panic(where, "failed printing to stdout: ", describe(e).view());
}

void require(WriteError e) {
  if (e.failed()) stop_printing(e);
}

// Bytes up to and including the last line feed of the buffer, or 0 without one.
std::size_t completed(const LineWriter& w) {
  std::size_t end = w.used;
  while (end != 0 && w.buffer[end - 1] != '\n') --end;
  return end;
}

// Keeps `s`, which holds no line feed, making room first when it does not fit.
void hold(LineWriter& w, std::string_view s) {
  if (w.used + s.size() > LineWriter::capacity) require(hand_over(w, w.used));
  if (s.size() >= LineWriter::capacity) {
    require(write_or_drop(w.fd, s).error);
    return;
  }
  std::copy(s.begin(), s.end(), w.buffer + w.used);
  w.used += s.size();
}

}  // namespace

void print(LineWriter& w, std::string_view s) {
  // A completed line that an earlier print could not hand over gets one more try, then counts.
  if (const std::size_t held = completed(w)) require(hand_over(w, held));

  const std::size_t last_newline = s.rfind('\n');
  if (last_newline == std::string_view::npos) return hold(w, s);
  const std::string_view lines = s.substr(0, last_newline + 1);
  if (w.used + lines.size() <= LineWriter::capacity) {
    std::copy(lines.begin(), lines.end(), w.buffer + w.used);
    w.used += lines.size();
    (void)hand_over(w, w.used);  // A failure here is reported by the next print, if it fails again.
  } else {
    // Too long to keep: no later print could retry it, so it goes now or the run stops.
    require(hand_over(w, w.used));
    require(write_or_drop(w.fd, lines).error);
  }
  hold(w, s.substr(last_newline + 1));
}

WriteError write_out(LineWriter& w) { return hand_over(w, w.used); }

void finish(LineWriter& w) {
  const WriteError e = write_out(w);
  if (e.number != EPIPE) require(e);
}

Text<128> describe(WriteError e) {
  Text<128> out;
  if (e.took_nothing) return out << "failed to write whole buffer";
  // strerrordesc_np: the untranslated text, with no locale and no allocation behind it. For a
  // number it has no text for, the C library writes "Unknown error" and the number.
  const auto number = static_cast<std::uint64_t>(e.number);
  if (const char* text = strerrordesc_np(e.number))
    out << text;
  else
    out << "Unknown error " << number;
  return out << " (os error " << number << ")";
}

namespace {
constinit LineWriter standard_out{STDOUT_FILENO};  // No guard and no start-up cost.
}  // namespace

LineWriter& standard_output() { return standard_out; }

}  // namespace rt
