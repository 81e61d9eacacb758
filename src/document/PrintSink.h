// PrintSink: where a print job's pixels go: a printer in the platform layer, a recorder in
// tests. The job asks for the sheet's printable area, starts each sheet and hands over bands of
// RGB rows with the rectangle they fill. Called on the thread that runs the job only.
#pragma once

#include <cstdint>
#include <string>

namespace Quillmere {

// The printable area of every sheet, in device pixels, and the device's dots per inch.
struct PrintSheet {
    double width = 0.0;
    double height = 0.0;
    double dpi = 0.0;
};

// `rows` rows of `width` RGB pixels, `stride` bytes apart (valid only during the call), that
// fill the rectangle (x, y, drawWidth, drawHeight) of the sheet in device pixels. Band `top`
// counts rows from the top of the page's image.
struct PrintBand {
    int page = 0; // 0-based page of the document
    int top = 0;
    int rows = 0;
    int width = 0;
    int stride = 0;
    const std::uint8_t* rgb = nullptr;
    double x = 0.0;
    double y = 0.0;
    double drawWidth = 0.0;
    double drawHeight = 0.0;
};

// How the end of a job went: `ok` false (with `reason` in plain words) when the printer could
// not finish a complete job; `withdrawn` false when the sheets of an incomplete job still come
// out (a spooler that takes no cancellation).
struct PrintFinish {
    bool ok = true;
    bool withdrawn = true;
    std::string reason;
};

class PrintSink {
  public:
    virtual ~PrintSink() = default;
    virtual PrintSheet Sheet() const = 0;
    // Sheet `index` (0-based) begins; every sheet after the first is a new sheet of paper.
    // False, with `reason` in plain words, when the printer refused.
    virtual bool BeginSheet(int index, std::string& reason) = 0;
    virtual bool DrawBand(const PrintBand& band, std::string& reason) = 0;
    // The job ends: `complete` when every sheet was drawn; else it was cancelled or failed and
    // the sheets drawn so far are withdrawn where the printer allows it.
    virtual PrintFinish Finish(bool complete) = 0;
};

} // namespace Quillmere
