// Window mode over SDL2. Only this file talks to SDL.
#include <SDL.h>
#if defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/PixelCache.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Runner.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WheelPinch.h"

namespace ui {

namespace {

constexpr double kWindowFrame = 1.0 / 60;
// A screen this long without a frame has settled: what its drawing and loading freed goes back
// to the system (once a settling; a still screen whose ticker rolls trims once a roll).
constexpr double kSettledSeconds = 1.0;

const char* keyName(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Return";
    case SDLK_BACKSPACE:
      return "BackSpace";
    case SDLK_ESCAPE:
      return "Escape";
    case SDLK_TAB:
      return "Tab";
    case SDLK_LEFT:
      return "Left";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_UP:
      return "Up";
    case SDLK_DOWN:
      return "Down";
    case SDLK_DELETE:
      return "Delete";
    case SDLK_HOME:
      return "Home";
    case SDLK_END:
      return "End";
    default:
      return nullptr;
  }
}

SDL_Keycode keyCode(const std::string& name) {
  static const std::pair<const char*, SDL_Keycode> keys[] = {
      {"Return", SDLK_RETURN}, {"BackSpace", SDLK_BACKSPACE},
      {"Escape", SDLK_ESCAPE}, {"Tab", SDLK_TAB},
      {"Left", SDLK_LEFT},     {"Right", SDLK_RIGHT},
      {"Up", SDLK_UP},         {"Down", SDLK_DOWN},
      {"Delete", SDLK_DELETE}, {"Home", SDLK_HOME},
      {"End", SDLK_END}};
  for (const auto& [n, code] : keys)
    if (name == n) return code;
  return SDLK_UNKNOWN;
}

void pushMouse(Uint32 type, gfx::Point p, double scale) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = static_cast<int>(std::lround(p.x * scale));
    e.motion.y = static_cast<int>(std::lround(p.y * scale));
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(std::lround(p.x * scale));
    e.button.y = static_cast<int>(std::lround(p.y * scale));
  }
  SDL_PushEvent(&e);
}

// Plays script steps as window events, one step per turn of the loop (waits take real time).
class ScriptPlayer {
 public:
  ScriptPlayer(const WindowOptions& options, double scale) : options_(options), scale_(scale) {}
  bool active() const { return !options_.script.empty(); }
  // A last wait is played out too: a script may end by leaving the screen still for a while.
  bool finished(double now) const {
    return index_ >= options_.script.size() && pending_.empty() && !checking_ && now >= resumeAt_;
  }
  // An expect or reject step failed.
  bool failed() const { return failed_; }

  void step(double now) {
    if (checking_) {
      // An expect step looks again every few frames until its time is up.
      if (now < nextLook_) return;
      std::string failure = screenCheckFailure(*checking_, textsOnScreen());
      if (failure.empty() || checking_->kind == ScriptStepKind::Reject || now >= checkUntil_) {
        if (!failure.empty()) {
          foundation::logError("%s", failure.c_str());
          failed_ = true;
        }
        checking_ = nullptr;
      }
      nextLook_ = now + 0.1;
      return;
    }
    if (!pending_.empty()) {
      if (now < pendingAt_) return;
      // Frames slower than the drag's pace (a busy machine, a sanitizer build): the moves already
      // due but the last are left out, so that the drag takes its own time and ends at its own
      // speed (played a move a frame, a slow drag was released too slowly to page a bar on).
      while (pending_.size() > 2 && pending_[0].first == SDL_MOUSEMOTION &&
             pending_[1].first == SDL_MOUSEMOTION && now >= pendingAt_ + frame_) {
        pending_.erase(pending_.begin());
        pendingAt_ += frame_;
      }
      auto p = pending_.front();
      pending_.erase(pending_.begin());
      pushMouse(p.first, p.second, scale_);
      pendingAt_ += frame_;
      return;
    }
    if (index_ >= options_.script.size() || now < resumeAt_) return;
    const ScriptStep& s = options_.script[index_++];
    switch (stepRole(s.kind)) {
      case StepRole::Check:
        checking_ = &s;
        checkUntil_ = now + checking_->seconds;
        nextLook_ = now;
        pendingAt_ = now;
        return;
      case StepRole::Shot: {
        std::vector<std::string> failures;
        writeCheckedShot(shotPathIn(s.text, options_.shotsDir), scale_, allowed_, &failures);
        if (!failures.empty()) failed_ = true;
        pendingAt_ = now;
        return;
      }
      case StepRole::Allowance:
        allowed_.push_back({s.args.at(0), s.args.at(1), s.text});
        pendingAt_ = now;
        return;
      case StepRole::Input:
        break;
    }
    switch (s.kind) {
      case ScriptStepKind::Wait:
        resumeAt_ = now + s.seconds;
        break;
      case ScriptStepKind::Tap:
        pending_ = {{SDL_MOUSEBUTTONDOWN, s.from}, {SDL_MOUSEBUTTONUP, s.from}};
        break;
      case ScriptStepKind::Drag: {
        int frames = std::max(1, static_cast<int>(std::lround(s.seconds * 60)));
        frame_ = s.seconds / frames;
        pending_.push_back({SDL_MOUSEBUTTONDOWN, s.from});
        for (int i = 1; i <= frames; ++i) {
          double t = static_cast<double>(i) / frames;
          pending_.push_back(
              {SDL_MOUSEMOTION,
               {s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t}});
        }
        pending_.push_back({SDL_MOUSEBUTTONUP, s.to});
        break;
      }
      case ScriptStepKind::Pinch:
        // A mouse has one button: the two fingers go straight to the application.
        playPinch(s, [](double) {});
        break;
      case ScriptStepKind::Wheel:
        wheelPinch(s.from, s.count, true, false);
        break;
      case ScriptStepKind::Type: {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Text input events carry at most 31 bytes; longer texts arrive in pieces.
        for (size_t at = 0; at < s.text.size();) {
          size_t n = std::min<size_t>(s.text.size() - at, sizeof(e.text.text) - 1);
          while (n > 0 && at + n < s.text.size() && (s.text[at + n] & 0xC0) == 0x80) --n;
          std::memset(e.text.text, 0, sizeof(e.text.text));
          std::memcpy(e.text.text, s.text.data() + at, n);
          SDL_PushEvent(&e);
          at += n;
        }
        break;
      }
      case ScriptStepKind::Key: {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = keyCode(s.text);
        SDL_PushEvent(&e);
        break;
      }
      case ScriptStepKind::Orientation:
        Device::current().setOrientation(static_cast<DeviceOrientation>(s.orientation));
        break;
      case ScriptStepKind::Event:
        if (s.text == "background")
          Application::shared().enterBackground();
        else
          Application::shared().enterForeground();
        break;
      case ScriptStepKind::Open:
        openScreen(s.text, s.args);
        break;
      case ScriptStepKind::Server:
        playServerStep(s.text);
        break;
      default:
        break;
    }
    pendingAt_ = now;
  }

 private:
  const WindowOptions& options_;
  double scale_;
  size_t index_ = 0;
  double resumeAt_ = 0;
  double pendingAt_ = 0;
  double frame_ = 1.0 / 60;
  std::vector<std::pair<Uint32, gfx::Point>> pending_;
  const ScriptStep* checking_ = nullptr;
  std::vector<AllowedOverlap> allowed_;
  double checkUntil_ = 0;
  double nextLook_ = 0;
  bool failed_ = false;
};

// A window surface whose pixels are laid out as a Cairo ARGB32 image's (the alpha byte, if any,
// is not looked at: frames are opaque).
bool DirectPixels(const SDL_Surface* surface) {
  if (!surface || !surface->format || surface->format->BytesPerPixel != 4) return false;
  const SDL_PixelFormat& f = *surface->format;
  return f.Rmask == 0x00ff0000 && f.Gmask == 0x0000ff00 && f.Bmask == 0x000000ff;
}

// Copies a frame into the window's pixels (as much of it as the window holds now) and shows it.
void CopyToWindow(SDL_Window* window, const gfx::Image& frame) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!DirectPixels(target)) return;
  const int w =
      std::min(target->w, static_cast<int>(std::lround(frame.size().width * frame.scale())));
  const int h =
      std::min(target->h, static_cast<int>(std::lround(frame.size().height * frame.scale())));
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  const auto* src = static_cast<const uint8_t*>(frame.data());
  auto* dst = static_cast<uint8_t*>(target->pixels);
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(target->pitch),
                src + static_cast<size_t>(y) * static_cast<size_t>(frame.stride()),
                static_cast<size_t>(w) * 4);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_UpdateWindowSurface(window);
}

// Draws a turned screen upright into the window's pixels (as much as the window holds now) and
// shows it; false, with nothing drawn, when the window's pixels cannot take it.
bool DrawUprightInWindow(SDL_Window* window, double scale) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!DirectPixels(target)) return false;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  const bool drawn = renderUprightInto(target->pixels, target->w, target->h, target->pitch, scale);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (drawn) SDL_UpdateWindowSurface(window);
  return drawn;
}

// What the window's pixels hold: the frame drawn into them last, on that surface at that size
// (another surface, or none, holds nothing a frame can draw over in part).
struct KeptFrame {
  const SDL_Surface* surface = nullptr;
  int width = 0, height = 0;
  bool wasWhole = false;  // the last frame drew the whole screen
  KeptFrame& operator=(std::nullptr_t) {
    surface = nullptr;
    return *this;
  }
};

// Draws what changed of an upright screen straight into the window's pixels and shows that part;
// false, with nothing drawn, when the window's pixels cannot take it.
bool DrawChangesInWindow(SDL_Window* window, double scale, KeptFrame& kept) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!DirectPixels(target)) return false;
  const bool whole = kept.surface != target || kept.width != target->w || kept.height != target->h;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  const gfx::Rect box =
      renderChangesInto(target->pixels, target->w, target->h, target->pitch, scale, whole);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  kept.surface = target;
  kept.width = target->w;
  kept.height = target->h;
  kept.wasWhole = false;
  if (box.isNull() || box.isEmpty()) return true;
  kept.wasWhole = box.width() >= target->w && box.height() >= target->h;
  if (kept.wasWhole) {
    SDL_UpdateWindowSurface(window);
  } else {
    const SDL_Rect r{static_cast<int>(box.x()), static_cast<int>(box.y()),
                     static_cast<int>(box.width()), static_cast<int>(box.height())};
    SDL_UpdateWindowSurfaceRects(window, &r, 1);
  }
  return true;
}

struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ~SdlWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

}  // namespace

double scaleFittingDisplay(double wanted, gfx::Size points, int width, int height) {
  // A window manager's frame and title bar around the window's pixels.
  constexpr int kFrameWidth = 16, kFrameHeight = 48;
  const double w = width - kFrameWidth, h = height - kFrameHeight;
  const double longSide = std::max(points.width, points.height);
  const double shortSide = std::min(points.width, points.height);
  if (width <= 0 || height <= 0 || shortSide <= 0 || w <= 0 || h <= 0) return wanted;
  const double fits = std::min({w / shortSide, h / shortSide, w / longSide, h / longSide});
  if (fits >= wanted) return wanted;
  return std::max(0.05, std::floor(fits * 20 + 1e-9) / 20);
}

int runWindow(const WindowOptions& options) {
  // Frames are drawn by Cairo and only copied: no GL is needed (and none is loaded).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Newer SDL releases its D-Bus connection on quit when asked to.
  SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
#ifdef __GLIBC__
  // Pixel buffers of a frame are taken and given back every frame: each keeps a mapping of its
  // own, returned to the system when freed. (glibc otherwise raises the threshold to the size of
  // the first one freed, and later ones stay in the heap after they are freed.)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    foundation::logError("window: SDL_Init failed: %s", SDL_GetError());
    return 1;
  }
  SdlWindow sdl;
  double scale = options.scale > 0 ? options.scale : 2;
  // A window larger than the display would open partly off it: drawn smaller instead. (The
  // dummy and offscreen drivers show nothing: any size fits them.)
  SDL_Rect usable{};
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool shows =
      driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
  if (shows && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const double fitted =
        scaleFittingDisplay(scale, Screen::main().bounds().size, usable.w, usable.h);
    if (fitted < scale)
      foundation::logInfo("window: scale %.2f does not fit the display's %d x %d; drawn at %.2f",
                          scale, usable.w, usable.h, fitted);
    scale = fitted;
  }
  Screen::main().setScale(scale);
  gfx::Rect screen = Screen::main().bounds();
  int pw = screenDevicePixels(screen.width(), scale);
  int ph = screenDevicePixels(screen.height(), scale);
  sdl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, pw, ph, 0);
  if (!sdl.window) {
    foundation::logError("window: cannot open a window: %s", SDL_GetError());
    return 1;
  }
  // Frames go straight into the window's own pixels where they are laid out as Cairo's (32 bits,
  // red, green, blue from the top byte down): a renderer would keep a texture of a whole screen
  // besides them.
  bool direct = DirectPixels(SDL_GetWindowSurface(sdl.window));
  if (!direct) {
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (!sdl.renderer) {
      foundation::logError("window: no renderer: %s", SDL_GetError());
      return 1;
    }
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, pw, ph);
  }
  SDL_StartTextInput();

  Application& app = Application::shared();
  auto loop = foundation::RunLoop::main();
  double started = foundation::Clock::now();
  ScriptPlayer player(options, scale);
  // The application's handler decides when the screen can show (it may wait for the login).
  if (!options.open.empty()) openScreen(options.open);
  bool running = true;
  bool mouseDown = false;
  double lastRender = -1;
  bool trimmedSinceFrame = false;
  KeptFrame keptFrame;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            mouseDown = true;
            app.sendTouch(TouchPhase::Began, 0,
                          screenPointFromUpright({e.button.x / scale, e.button.y / scale}));
          }
          break;
        case SDL_MOUSEMOTION:
          if (mouseDown)
            app.sendTouch(TouchPhase::Moved, 0,
                          screenPointFromUpright({e.motion.x / scale, e.motion.y / scale}));
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
            mouseDown = false;
            app.sendTouch(TouchPhase::Ended, 0,
                          screenPointFromUpright({e.button.x / scale, e.button.y / scale}));
          }
          break;
        case SDL_MOUSEWHEEL: {
          // Ctrl + wheel: a two-finger pinch about the pointer.
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          if (wheelPinch({x / scale, y / scale}, notches, (SDL_GetModState() & KMOD_CTRL) != 0,
                         mouseDown))
            app.setNeedsRender();
          break;
        }
        case SDL_TEXTINPUT:
          app.sendText(e.text.text);
          break;
        case SDL_KEYDOWN:
          // F1..F6 turn the device (1 portrait, 2 upside down, 3 and 4 landscape, 5 and 6 flat).
          if (e.key.keysym.sym >= SDLK_F1 && e.key.keysym.sym <= SDLK_F6) {
            Device::current().setOrientation(
                static_cast<DeviceOrientation>(1 + e.key.keysym.sym - SDLK_F1));
            app.setNeedsRender();
          } else if (const char* name = keyName(e.key.keysym.sym)) {
            app.sendKey(name);
          }
          break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
              app.resignActive();
              break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
              app.enterForeground();
              app.becomeActive();
              break;
            case SDL_WINDOWEVENT_MINIMIZED:
              app.enterBackground();
              break;
            case SDL_WINDOWEVENT_RESTORED:
              app.enterForeground();
              break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
              app.setNeedsRender();
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
    }
    // A finger on the glass keeps the loop in tracking mode (default-mode timers wait).
    const char* mode =
        app.isTracking() ? foundation::kTrackingRunLoopMode : foundation::kDefaultRunLoopMode;
    // One turn of the loop (its queued tasks get a time budget), then a frame when one is due:
    // at most 60 a second, so a backlog of pushes is worked off between frames and every frame
    // shows what the turns before it merged.
    const bool wantsFrame = app.needsRender() || runningAnimationCount() > 0;
    const double untilFrame = lastRender + kWindowFrame - foundation::Clock::steadyNow();
    loop->runOnce(mode, wantsFrame ? std::clamp(untilFrame, 0.0, kWindowFrame) : kWindowFrame);
    if ((app.needsRender() || runningAnimationCount() > 0) &&
        foundation::Clock::steadyNow() - lastRender >= kWindowFrame) {
      lastRender = foundation::Clock::steadyNow();
      trimmedSinceFrame = false;
      // The upright picture of a landscape screen is wider than tall: the window follows it.
      const auto followSize = [&](int fw, int fh) {
        if (fw == pw && fh == ph) return;
        pw = fw;
        ph = fh;
        SDL_SetWindowSize(sdl.window, pw, ph);
        if (!direct) {
          if (sdl.texture) SDL_DestroyTexture(sdl.texture);
          sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, pw, ph);
        }
      };
      // A turned screen is drawn upright straight into the window's pixels: a landscape frame
      // takes one screen's worth of pixels of its own (the sideways picture), not two.
      const gfx::Size turned = direct ? uprightScreenPixels(scale) : gfx::Size{};
      if (turned.width > 0)
        followSize(static_cast<int>(turned.width), static_cast<int>(turned.height));
      const bool drawnUpright = turned.width > 0 && DrawUprightInWindow(sdl.window, scale);
      // An upright screen is drawn straight into the window's pixels too, and only where it
      // changed: the window keeps the frame before, so a still screen whose ticker rolls or
      // whose clock moves on draws and shows that strip alone.
      bool drawnInPlace = false;
      if (direct && turned.width <= 0) {
        followSize(static_cast<int>(std::lround(screen.width() * scale)),
                   static_cast<int>(std::lround(screen.height() * scale)));
        drawnInPlace = DrawChangesInWindow(sdl.window, scale, keptFrame);
      }
      // Otherwise held only until it is copied to the window: the next frame then draws on the
      // same pixels instead of keeping a second screen's worth.
      const gfx::Image lastFrame =
          drawnUpright || drawnInPlace ? gfx::Image() : renderScreen(scale);
      if (!lastFrame.isEmpty())
        followSize(static_cast<int>(std::lround(lastFrame.size().width * scale)),
                   static_cast<int>(std::lround(lastFrame.size().height * scale)));
      if (direct && !lastFrame.isEmpty()) {
        // (The window's pixels follow its new size once the system has resized it.)
        CopyToWindow(sdl.window, lastFrame);
      } else if (!lastFrame.isEmpty()) {
        SDL_UpdateTexture(sdl.texture, nullptr, lastFrame.data(), lastFrame.stride());
        SDL_RenderClear(sdl.renderer);
        SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
        SDL_RenderPresent(sdl.renderer);
      }
      // A frame drawn otherwise left the window's pixels holding no upright frame to draw over.
      if (!drawnInPlace) keptFrame = nullptr;
      // The window (or its texture) holds what is shown: screens' worth of our own pixels kept
      // until the next frame would be idle. The picture leaves with `lastFrame`.
      releaseScreenPictures();
      // Charts this frame did not draw (out of sight, covered) give back their kept pixels; a
      // frame that drew part of the screen passed over the others.
      if (!drawnInPlace || keptFrame.wasWhole) gfx::PixelCache::frameShown();
    }
#ifdef __GLIBC__
    if (!trimmedSinceFrame && lastRender >= 0 &&
        foundation::Clock::steadyNow() - lastRender >= kSettledSeconds) {
      trimmedSinceFrame = true;
      // The fonts and glyphs of screens seen before go too: the next frame rasterizes again only
      // what it draws.
      gfx::releaseFontCaches();
      malloc_trim(0);
    }
#endif
    if (player.active()) {
      // A shot draws the screen on a picture of its own: what it drew is still to be drawn in
      // the window.
      const Application::Damage pending = app.damage();
      player.step(foundation::Clock::now());
      app.addDamage(pending);
      // A shot the step took drew on surfaces of its own.
      releaseScreenPictures();
      if (player.finished(foundation::Clock::now())) running = false;
    }
    if (options.runSeconds > 0 && foundation::Clock::now() - started >= options.runSeconds)
      running = false;
    if (stopRequested()) running = false;
  }
  if (!options.finalShot.empty()) {
    // Its folder is made as the script's shots folder is, so a first run on a fresh tree writes it.
    const std::string folder = std::filesystem::path(options.finalShot).parent_path().string();
    if (!folder.empty()) foundation::makeDirectories(folder);
    gfx::Image shot = renderScreen(scale);
    if (shot.isEmpty() || !shot.writePng(options.finalShot))
      foundation::logError("window: cannot write '%s'", options.finalShot.c_str());
  }
  app.terminate();
  SDL_StopTextInput();
  if (stopRequested()) return kStoppedBySignalStatus;
  return player.failed() ? 3 : 0;
}

}  // namespace ui
