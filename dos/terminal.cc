#include "dos/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "dos/environment.h"
#include "dos/utf8.h"

namespace dos {
namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int kEscTimeoutMs = 50;
// DECSCUSR: the terminal's own cursor shape.
constexpr char kStandardCursor[] = "\x1b[0 q";

// What the signal handlers and the exit hook need to give the terminal back.
// Only async-signal-safe calls touch it there.
struct SavedTerminal {
  int fd = -1;
  termios settings{};
  volatile sig_atomic_t taken = 0;
  // The program changed the cursor's shape: the terminal's own is put back.
  volatile sig_atomic_t cursor_shape_set = 0;
};
SavedTerminal saved;
std::atomic<unsigned> resize_count{0};
// A hang-up (SIGHUP, SIGTERM) waiting for the key wait, when the program
// saves its work on one; 0 when none.
volatile sig_atomic_t hang_up_signal = 0;
volatile sig_atomic_t hang_up_deferred = 0;
// Written by the signal handlers so that a key wait wakes at once (poll
// would miss a signal that came just before it).
int wake_pipe[2] = {-1, -1};

void poke_wake_pipe() {
  if (wake_pipe[1] < 0) return;
  const char byte = 'w';
  [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);  // full: a wake is already waiting
}

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that is gone cannot be drawn on
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void give_back() {
  if (!saved.taken) return;
  saved.taken = 0;
  if (saved.cursor_shape_set) write_all(saved.fd, kStandardCursor, sizeof kStandardCursor - 1);
  saved.cursor_shape_set = 0;
  write_all(saved.fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  tcsetattr(saved.fd, TCSADRAIN, &saved.settings);
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGHUP, SIGQUIT, SIGINT};
struct sigaction previous_actions[std::size(kFatalSignals)];

// Gives the terminal back, then lets the signal do what it did before
// (the default action, or a handler such as a sanitizer's).
void end_by_signal(int signal) {
  give_back();
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == signal) sigaction(signal, &previous_actions[i], nullptr);
  raise(signal);
}

// A program that saves its work on a hang-up gets it at its key wait.
void on_fatal_signal(int signal) {
  const int saved_errno = errno;
  if ((signal == SIGHUP || signal == SIGTERM) && hang_up_deferred) {
    if (!hang_up_signal) hang_up_signal = signal;
    poke_wake_pipe();
  } else {
    end_by_signal(signal);
  }
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  resize_count.fetch_add(1, std::memory_order_relaxed);
  poke_wake_pipe();
  errno = saved_errno;
}

// The handler of a fatal signal runs on a stack of its own, so that the
// terminal is given back even when the program's stack is exhausted.
void use_alternate_signal_stack() {
  static char stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  sigaltstack(&alternate, nullptr);
}

void install_handlers_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  use_alternate_signal_stack();
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &previous_actions[i]);
  action.sa_handler = on_resize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  std::atexit(give_back);
}

termios raw_settings(const termios& cooked) {
  termios raw = cooked;
  // No echo, no line editing, no signals from ^C ^Z ^\ and no flow
  // control, so that every key reaches the program.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

struct Size {
  int rows = 0, cols = 0;
};

std::optional<Size> terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  return Size{ws.ws_row, ws.ws_col};
}

std::string too_small(Size have, int rows, int cols) {
  return "The terminal has " + std::to_string(have.cols) + " columns and " + std::to_string(have.rows) +
         " rows; this program needs at least " + std::to_string(cols) + " columns and " + std::to_string(rows) +
         " rows.";
}

// The controlling terminal while a session has it.
class Tty {
 public:
  explicit Tty(int fd) : fd_(fd) {}
  ~Tty() {
    give_back();
    saved.fd = -1;
    ::close(fd_);
  }
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  int fd() const { return fd_; }
  // True while the screen shows that the terminal is too small for it.
  bool too_small = false;
  void take() {
    if (saved.taken) return;
    termios raw = raw_settings(saved.settings);
    tcsetattr(fd_, TCSADRAIN, &raw);
    saved.taken = 1;
  }
  void release() {
    if (!saved.taken) return;
    saved.taken = 0;
    tcsetattr(fd_, TCSADRAIN, &saved.settings);
  }
  void write(std::string_view bytes) const { write_all(fd_, bytes.data(), bytes.size()); }

 private:
  int fd_;
};

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

class TerminalScreen : public Screen {
 public:
  TerminalScreen(std::shared_ptr<Tty> tty, int rows, int cols, bool monochrome, bool cursor_shapes)
      : tty_(std::move(tty)), grid_(rows, cols), monochrome_(monochrome), cursor_shapes_(cursor_shapes),
        resizes_seen_(resize_count.load()), resizes_reported_(resizes_seen_) {}

  CellGrid& grid() override { return grid_; }
  void set_cursor(int row, int col) override { row_ = row, col_ = col; }
  int cursor_row() const override { return row_; }
  int cursor_col() const override { return col_; }
  void show_cursor(bool visible) override { visible_ = visible; }
  void set_cursor_shape(CursorShape shape) override { shape_ = cursor_shapes_ ? shape : CursorShape::standard; }
  bool monochrome() const override { return monochrome_; }
  void invalidate() override { shown_.reset(); }
  void bell() override { tty_->write("\a"); }

  void update() override {
    if (suspended_) return;
    show_shape(shape_);
    unsigned resizes = resize_count.load();
    if (resizes != resizes_seen_) {
      resizes_seen_ = resizes;
      shown_.reset();
    }
    if (!shown_) {
      std::optional<Size> size = terminal_size(tty_->fd());
      terminal_cols_ = size ? size->cols : -1;
      if (size && (size->rows < grid_.rows() || size->cols < grid_.cols())) {
        tty_->write("\x1b[0m\x1b[H\x1b[2J" + too_small(*size, grid_.rows(), grid_.cols()));
        tty_->too_small = true;
        return;  // drawn in full once the terminal is large enough again
      }
      tty_->too_small = false;
    }
    RenderOptions options;
    options.monochrome = monochrome_;
    options.shift_cells = terminal_cols_ == grid_.cols();
    options.scroll_rows = true;
    const auto [row, col] = cursor_on_grid();
    std::string frame = render_update(shown_ ? &*shown_ : nullptr, grid_, options, state_,
                                       {row, col, visible_}, shown_visible_);
    if (frame.empty()) return;
    tty_->write(frame);
    shown_ = grid_;
    shown_visible_ = visible_;
  }

  void suspend() override { give_to_program(false); }
  void suspend_below_cursor() override { give_to_program(true); }

  void resume() override {
    if (!suspended_) return;
    suspended_ = false;
    tty_->take();
    if (!keep_output_) {
      shown_.reset();
      return;
    }
    // The whole terminal scrolls again (which homes the cursor). The
    // program left the cursor and the attribute anywhere, but the rows
    // above its output still show what was drawn there.
    tty_->write("\x1b[r");
    state_ = RenderState{};
    shown_visible_ = true;
  }

  bool take_resize() override {
    unsigned resizes = resize_count.load();
    bool changed = resizes != resizes_reported_;
    resizes_reported_ = resizes;
    return changed;
  }

  bool set_rows(int rows) override {
    std::optional<Size> size = terminal_size(tty_->fd());
    if (rows <= 0 || (size && (size->rows < rows || size->cols < grid_.cols()))) return false;
    grid_.resize(rows, grid_.cols());
    shown_.reset();
    return true;
  }

 private:
  // The program's output goes on where the cursor stands, as on DOS. When
  // it is to be kept, a scrolling region from the cursor's row to the
  // terminal's bottom keeps it from scrolling the rows above away, so that
  // they still show what `shown_` says when the program ends.
  void give_to_program(bool keep_output) {
    if (suspended_) return;
    update();
    suspended_ = true;
    show_shape(CursorShape::standard);
    const auto [row, col] = cursor_on_grid();
    // A region needs two rows at least; on the last row the output would
    // scroll everything, and the screen is drawn anew afterwards.
    const std::optional<Size> size = terminal_size(tty_->fd());
    keep_output_ = keep_output && shown_ && size && row + 1 < size->rows;
    std::string bytes = "\x1b[0m";
    if (keep_output_) bytes += "\x1b[" + std::to_string(row + 1) + "r";
    tty_->write(bytes + cursor_to(row, col) + "\x1b[?25h");
    tty_->release();
  }

  void show_shape(CursorShape shape) {
    if (shape == shown_shape_) return;
    static constexpr const char* kShapes[] = {kStandardCursor, "\x1b[1 q", "\x1b[3 q"};
    tty_->write(kShapes[static_cast<int>(shape)]);
    shown_shape_ = shape;
    saved.cursor_shape_set = shape != CursorShape::standard;
  }

  std::pair<int, int> cursor_on_grid() const {
    return {std::clamp(row_, 0, std::max(grid_.rows() - 1, 0)), std::clamp(col_, 0, std::max(grid_.cols() - 1, 0))};
  }

  std::shared_ptr<Tty> tty_;
  CellGrid grid_;
  bool monochrome_;
  // The terminal knows DECSCUSR.
  bool cursor_shapes_;
  CursorShape shape_ = CursorShape::standard;
  CursorShape shown_shape_ = CursorShape::standard;
  // What the terminal shows; none when it must be drawn in full.
  std::optional<CellGrid> shown_;
  // The terminal's width when last measured; shifting cells is only safe
  // when it is the grid's.
  int terminal_cols_ = -1;
  // Where the terminal's cursor and attribute stand after the last update.
  RenderState state_;
  int row_ = 0, col_ = 0;
  bool visible_ = true;
  bool shown_visible_ = false;
  bool suspended_ = false;
  // The program now running keeps its output on the terminal.
  bool keep_output_ = false;
  unsigned resizes_seen_, resizes_reported_;
};

class TerminalKeys : public KeySource {
 public:
  // `screen` is redrawn as soon as the terminal changes its size.
  TerminalKeys(std::shared_ptr<Tty> tty, Screen& screen, bool utf8_text)
      : tty_(std::move(tty)), screen_(screen), utf8_text_(utf8_text) {}

  ~TerminalKeys() override { hang_up_deferred = 0; }

  void on_hang_up(std::function<void()> handler) override {
    hang_up_deferred = handler != nullptr;
    KeySource::on_hang_up(std::move(handler));
  }

  PcKey read_key() override {
    for (;;) {
      take_hang_up();
      const unsigned resizes = resize_count.load();
      if (resizes != resizes_seen_) {
        resizes_seen_ = resizes;
        screen_.update();
        continue;
      }
      if (buffer_.empty()) {
        wait_for_input(-1);
        continue;
      }
      DecodedKey d = decode(false);
      if (d.status == DecodedKey::Status::need_more && !wait_for_input(kEscTimeoutMs)) d = decode(true);
      if (d.status != DecodedKey::Status::key) continue;
      const PcKey key = take(d);
      if (tty_->too_small && !accepted_while_too_small(key)) {
        tty_->write("\a");
        continue;
      }
      return key;
    }
  }

  bool key_ready() override {
    take_hang_up();
    if (buffer_.empty()) wait_for_input(0);
    return !buffer_.empty();
  }

 private:
  // After an Esc that was followed by another ESC, that ESC is a key of its
  // own too: "Esc Esc A" typed fast is not Esc and Alt-A.
  DecodedKey decode(bool timed_out) const {
    if (escape_follows_escape_ && buffer_[0] == '\x1b' &&
        (buffer_.size() < 2 || (buffer_[1] != '[' && buffer_[1] != 'O')))
      return DecodedKey{DecodedKey::Status::key, PcKey::character(0x1B), 1};
    return decode_key(buffer_, timed_out, utf8_text_);
  }

  PcKey take(const DecodedKey& d) {
    escape_follows_escape_ = d.key == PcKey::character(0x1B) && buffer_.size() > 1 && buffer_[1] == '\x1b';
    buffer_.erase(0, d.consumed);
    return d.key;
  }

  // A hang-up that came: the program saves its work, then ends as the
  // signal ends it.
  void take_hang_up() {
    const int signal = hang_up_signal;
    if (!signal) return;
    hang_up();
    end_by_signal(signal);
  }

  // Reads what is waiting, waiting up to `timeout_ms` (-1: for ever) for it;
  // a signal's wake ends the wait early.
  bool wait_for_input(int timeout_ms) {
    pollfd p[2] = {{tty_->fd(), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int ready = ::poll(p, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno == EINTR) return false;
    if (ready < 0) throw std::runtime_error(std::string("terminal input: ") + std::strerror(errno));
    if (ready == 0) return false;
    if (p[1].revents & POLLIN) {
      char drained[64];
      while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
      }
    }
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
    char bytes[256];
    ssize_t n = ::read(tty_->fd(), bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
      // The terminal has gone: as good as a hang-up.
      hang_up();
      throw std::runtime_error("the terminal has closed");
    }
    buffer_.append(bytes, static_cast<size_t>(n));
    return true;
  }

  std::shared_ptr<Tty> tty_;
  Screen& screen_;
  std::string buffer_;
  bool escape_follows_escape_ = false;
  bool utf8_text_;
  unsigned resizes_seen_ = resize_count.load();
};

bool no_color() {
  const char* value = std::getenv("NO_COLOR");
  return value && *value;
}

// The Linux console prints the final byte of a DECSCUSR sequence instead
// of taking it; a dumb terminal has no sequences at all.
bool has_cursor_shapes() {
  const std::string term = std::getenv("TERM") ? std::getenv("TERM") : "";
  return !term.empty() && term != "dumb" && !term.starts_with("linux");
}

}  // namespace

std::optional<TerminalSession> open_terminal(int rows, int cols, std::string& error) {
  if (saved.fd >= 0) {
    error = "The terminal is already in use by this program.";
    return std::nullopt;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "This program needs a terminal (" + std::string(std::strerror(errno)) + ").";
    return std::nullopt;
  }
  auto tty = std::make_shared<Tty>(fd);
  std::optional<Size> size = terminal_size(fd);
  termios settings{};
  if (!size || tcgetattr(fd, &settings) != 0) {
    error = "This program needs a terminal.";
    return std::nullopt;
  }
  if (size->rows < rows || size->cols < cols) {
    error = too_small(*size, rows, cols);
    return std::nullopt;
  }
  saved.fd = fd;
  saved.settings = settings;
  install_handlers_once();
  tty->take();
  tty->write(kEnterScreen);
  TerminalSession session;
  session.screen = std::make_unique<TerminalScreen>(tty, rows, cols, no_color(), has_cursor_shapes());
  session.keys =
      std::make_unique<TerminalKeys>(tty, *session.screen, charset_setting(process_environment()) == Charset::utf8);
  return session;
}

}  // namespace dos
