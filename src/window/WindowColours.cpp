// Window: the colours of the view: choosing a reading mode, the rule for pictures and dark
// pages (remembered in the settings), and the held frame that shows such a change in one frame
// once the tiles and thumbnails on view are recoloured (see kRecolourHoldTimerId). UI thread.
#include "window/Window.h"

#include "base/Logger.h"
#include "base/StringConv.h"

namespace Quillmere {

void Window::ApplyReadingModeChoice(ReadingMode mode) {
    SetCurrentReadingMode(mode);                    // the theme colours follow at once
    if (services) services->SetInterfaceMode(mode); // and the toolkit's dialogs
    toolbarState.mode = mode;
    // During a peek the view keeps showing the original colours; the new mode's tiles are
    // made meanwhile and shown on release.
    if (renderCoordinator) renderCoordinator->SetReadingMode(mode);
    sidebar.ThumbnailsOutOfDate(); // made again in the new mode
    pageView.SetFallbackMode(mode);
    statusInfo.modeName = GetReadingModeInfo(mode).name;
    ShowRecolouredView();
}

void Window::ShowRecolouredView() {
    if (sidebarVisible) sidebar.AskForThumbnailsAhead(layout.sidebarRect);
    if (!services || RecolourProgress() != RenderCoordinator::Progress::Coming) {
        ReleaseHeldFrame();
        Invalidate();
        return;
    }
    frameHeldForRecolour = true;
    services->StartTimer(kRecolourHoldTimerId, kRecolourHoldMs);
}

RenderCoordinator::Progress Window::RecolourProgress() {
    using Progress = RenderCoordinator::Progress;
    // Without a document nothing waits; a peek keeps showing the original colours.
    if (!document || !renderCoordinator || renderCoordinator->Peeking()) return Progress::Current;
    Progress progress = renderCoordinator->ShownTilesProgress();
    if (progress == Progress::Missing || !sidebarVisible) return progress;
    for (const int page : sidebar.OutOfDateThumbnailsOnView()) {
        if (!renderCoordinator->ThumbnailComing(page)) return Progress::Missing;
        progress = Progress::Coming;
    }
    return progress;
}

void Window::ReleaseHeldFrame() {
    if (!frameHeldForRecolour) return;
    frameHeldForRecolour = false;
    if (services) services->StopTimer(kRecolourHoldTimerId);
    Invalidate();
}

void Window::ReleaseHeldFrameOnceRecoloured() {
    if (frameHeldForRecolour && RecolourProgress() == RenderCoordinator::Progress::Current)
        ReleaseHeldFrame();
}

std::u16string RecolourPicturesLabel(PictureRule rule) {
    return rule == PictureRule::Recolour ? u"Recolour Pictures: On" : u"Recolour Pictures: Off";
}

void Window::LoadPictureRule() {
    std::string problem;
    if (!settings.Load(&problem))
        ShowNotice(u"Settings not read (" + FromUtf8(problem) + u"): defaults apply");
    pictureRule = settings.GetBool(kRecolourPicturesKey, false) ? PictureRule::Recolour
                                                                : PictureRule::Natural;
    if (renderCoordinator) renderCoordinator->SetPictureRule(pictureRule);
}

void Window::TogglePictureRule() {
    pictureRule =
        pictureRule == PictureRule::Natural ? PictureRule::Recolour : PictureRule::Natural;
    const bool recolour = pictureRule == PictureRule::Recolour;
    LogInfo("Recolour pictures: %s", recolour ? "on" : "off");
    if (renderCoordinator) renderCoordinator->SetPictureRule(pictureRule);
    commandPalette.SetCommandLabel(kRecolourPicturesCommand, RecolourPicturesLabel(pictureRule));
    // Thumbnails follow the same rule as the pages.
    sidebar.ThumbnailsOutOfDate();
    std::string error;
    if (!settings.SetBool(kRecolourPicturesKey, recolour, &error))
        ShowFailure(
            u"The choice to recolour pictures could not be remembered for the next start: " +
            FromUtf8(error) + u".");
    ShowRecolouredView();
}

void Window::CycleReadingMode() {
    const int next = (static_cast<int>(toolbarState.mode) + 1) % kReadingModeCount;
    ApplyReadingModeChoice(static_cast<ReadingMode>(next));
}

} // namespace Quillmere
