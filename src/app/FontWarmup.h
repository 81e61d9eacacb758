// FontWarmup: the interface's fonts looked up and laid out once on a thread of its own, while
// the window is being shown. The first text a thread draws pays for the font database's choice
// of family and fallbacks, fontconfig's answers and the shaper's first plan, about 4 ms, most of
// it kept for every thread; done here, the UI thread's first frame (whose first text is the
// sidebar's tab bar) pays about a third of it. Started by the entry point once the application
// object exists and the icon font's file is registered; waited for before the event loop.
#pragma once

#include <thread>

namespace Quillmere {

class FontWarmup {
  public:
    FontWarmup(); // starts at once; without a thread (none could be started) it does nothing
    ~FontWarmup(); // waits for the thread
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Waits until the fonts are laid out. True when they were (an image to draw on was made).
    bool Wait();

  private:
    // Lays out a line of the interface's text in its regular and semi-bold weights and a few
    // icons, into an image of its own. True when the image could be made.
    static bool Run();

    std::thread thread;
    bool drawn = false;
};

} // namespace Quillmere
