// kvr-startup-clock: starts a program on the X server of $DISPLAY and prints,
// in one line,
//   mapped_ms painted_ms peak_rss_kb minor_faults major_faults cpu_ms
// the milliseconds from the start until its first top-level window is mapped
// and until that window's middle first changes colour (its first paint),
// then, SETTLE_MS after the mapping, ends it with SIGTERM and adds the peak
// resident memory, the page faults and the processor time (user and system)
// the kernel counted for it.
//
//   kvr-startup-clock SETTLE_MS PROGRAM [ARGUMENTS...]
//
// Listening on the root window reports the mapping the moment the server
// makes it, without polling a tool; a window manager's frame counts as the
// window, as it is what appears on the screen.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeDeleter>;

class Connection {
 public:
  Connection() : connection_(xcb_connect(nullptr, nullptr)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { xcb_disconnect(connection_); }

  bool Failed() const { return xcb_connection_has_error(connection_) != 0; }
  xcb_connection_t* get() const { return connection_; }

 private:
  xcb_connection_t* connection_;
};

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void ListenForMappings(xcb_connection_t* connection) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  // A round trip: the server listens before the program starts.
  XcbReply<xcb_get_input_focus_reply_t>(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

pid_t Start(char* arguments[]) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(arguments[0], arguments);
    std::perror(arguments[0]);
    _exit(127);
  }
  return pid;
}

// The first window the server maps as a child of the root, or nothing when
// the program ends before.
std::optional<xcb_window_t> WaitForMapping(xcb_connection_t* connection, pid_t pid) {
  pollfd connectionFd{xcb_get_file_descriptor(connection), POLLIN, 0};
  for (;;) {
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        if (map->override_redirect == 0) {
          return map->window;
        }
      }
    }
    if (xcb_connection_has_error(connection) != 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
      return std::nullopt;
    }
    poll(&connectionFd, 1, 5);
  }
}

std::optional<std::uint32_t> PixelAt(xcb_connection_t* connection, xcb_window_t window, int x, int y) {
  const XcbReply<xcb_get_image_reply_t> image{xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), 1, 1, ~0U),
      nullptr)};
  if (!image || xcb_get_image_data_length(image.get()) < 4) {
    return std::nullopt;
  }
  const std::uint8_t* bytes = xcb_get_image_data(image.get());
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

// Polls the middle of the window until its colour differs from what it
// showed when mapped: the program's first paint.
std::optional<double> WaitForFirstPaint(xcb_connection_t* connection, xcb_window_t window,
                                        Clock::time_point start, double limitMs) {
  const XcbReply<xcb_get_geometry_reply_t> geometry{
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)};
  if (!geometry) {
    return std::nullopt;
  }
  const int x = geometry->width / 2;
  const int y = geometry->height / 2;
  const std::optional<std::uint32_t> unpainted = PixelAt(connection, window, x, y);
  while (MillisecondsSince(start) < limitMs) {
    const std::optional<std::uint32_t> pixel = PixelAt(connection, window, x, y);
    if (!pixel) {
      return std::nullopt;
    }
    if (pixel != unpainted) {
      return MillisecondsSince(start);
    }
    usleep(1000);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const int settleMs = std::atoi(argv[1]);
  const Connection connection;
  if (connection.Failed()) {
    std::fprintf(stderr, "cannot connect to the X server\n");
    return 1;
  }
  ListenForMappings(connection.get());

  const Clock::time_point start = Clock::now();
  const pid_t pid = Start(argv + 2);
  const std::optional<xcb_window_t> window = WaitForMapping(connection.get(), pid);
  if (!window) {
    std::fprintf(stderr, "%s ended before it showed a window\n", argv[2]);
    return 1;
  }
  const double mappedMs = MillisecondsSince(start);
  const std::optional<double> paintedMs =
      WaitForFirstPaint(connection.get(), *window, start, mappedMs + settleMs);
  const auto settleEnd = start + std::chrono::duration<double, std::milli>(mappedMs + settleMs);
  while (Clock::now() < settleEnd) {
    usleep(1000);
  }

  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  char painted[32] = "-";
  if (paintedMs) {
    std::snprintf(painted, sizeof painted, "%.1f", *paintedMs);
  }
  const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  std::printf("%.1f %s %ld %ld %ld %.1f\n", mappedMs, painted, usage.ru_maxrss, usage.ru_minflt,
              usage.ru_majflt, cpuMs);
  return 0;
}
