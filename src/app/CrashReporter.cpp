// Crash reporter: the line formats and file names of the reports, shared by every system's
// signal or exception handler, and the pruning of old reports at start-up. The formatters run
// on the crashing thread inside the handler, so they format into caller buffers with snprintf
// (integer and string conversions only) and never allocate; listing and pruning run at
// start-up only.
#include "app/CrashReporter.h"

#include "base/UserFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace Quillmere {
namespace {

// Turns snprintf's result, the length the full text would have had, into the length actually
// stored. With a capacity of 16, a 40-character line gives 15, the last byte being the terminator.
// A failed conversion or a zero capacity gives 0.
std::size_t Clip(int written, std::size_t capacity) {
    if (written < 0 || capacity == 0) return 0;
    const std::size_t n = static_cast<std::size_t>(written);
    return n < capacity ? n : capacity - 1;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), by whole-number arithmetic.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
    // Counts from 0000-03-01 instead, so that the leap day falls at the end of each counted year.
    // Day 0 becomes 719468, which is era 4, year 369 of that era and day 306 of that year, and
    // comes out as 1970-01-01.
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down; this keeps
    // dayOfEra within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are numbered from March (0) to February (11), and each run of five from March has 153
    // days. January and February belong to the next civil year, hence the 1 added to the year
    // below.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The part of a report's name that orders it: "YYYY-MM-DDTHH-MM-SS" and the sequence number.
struct ReportKey {
    // Fixed width and zero-padded, so comparing the text compares the times.
    std::string stamp;
    int sequence = 1;
    // The sequence is compared as a number, because as text "-10" would sort before "-2".
    bool operator<(const ReportKey& other) const {
        return stamp != other.stamp ? stamp < other.stamp : sequence < other.sequence;
    }
};

constexpr std::string_view kReportPrefix = "crash-";
constexpr std::string_view kReportSuffix = ".txt";
constexpr std::string_view kStampShape = "dddd-dd-ddTdd-dd-dd"; // d: a digit

// Accepts a name only if the whole of it fits the pattern, which is what keeps other files out of
// listing and pruning. The key may be partly filled when this returns false.
bool ParseReportName(std::string_view name, ReportKey& key) {
    if (!name.starts_with(kReportPrefix) || !name.ends_with(kReportSuffix)) return false;
    // The prefix and suffix cannot overlap, so a name that has both is at least 10 characters long
    // and the subtraction cannot wrap.
    std::string_view body = name.substr(kReportPrefix.size(),
                                        name.size() - kReportPrefix.size() - kReportSuffix.size());
    if (body.size() < kStampShape.size()) return false;
    for (std::size_t i = 0; i < kStampShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(body[i])) != 0;
        // Only the shape is checked, not the ranges: a month of 13 passes.
        if (kStampShape[i] == 'd' ? !digit : body[i] != kStampShape[i]) return false;
    }
    key.stamp = std::string(body.substr(0, kStampShape.size()));
    key.sequence = 1;
    std::string_view rest = body.substr(kStampShape.size());
    if (rest.empty()) return true;
    // What follows the stamp must be "-2" to "-999" without a leading zero, so each number has one
    // spelling.
    if (rest.size() < 2 || rest.size() > 4 || rest.front() != '-' || rest[1] == '0') return false;
    int sequence = 0;
    for (const char c : rest.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        sequence = sequence * 10 + (c - '0');
    }
    // "-1" is refused, since the first report of a second carries no number.
    if (sequence < 2) return false;
    key.sequence = sequence;
    return true;
}

} // namespace

std::filesystem::path CrashReportFolder() {
    return UserFolder(UserFolderKind::State);
}

std::size_t FormatCrashReportName(char* out, std::size_t capacity, std::int64_t unixSeconds,
                                  int sequence) {
    // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, that is
    // 1969-12-31T23-59-59.
    const std::int64_t days =
        unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
    const std::int64_t secondOfDay = unixSeconds - days * 86400;
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    const int second = static_cast<int>(secondOfDay % 60);
    int written;
    if (sequence > 1) {
        written = std::snprintf(out, capacity, "crash-%04d-%02d-%02dT%02d-%02d-%02d-%d.txt", year,
                                month, day, hour, minute, second, sequence);
    } else {
        written = std::snprintf(out, capacity, "crash-%04d-%02d-%02dT%02d-%02d-%02d.txt", year,
                                month, day, hour, minute, second);
    }
    // Unlike the report lines, a name is never returned cut, as it would name a different file.
    // The plain form has 29 characters and so needs a capacity of 30.
    if (written < 0 || static_cast<std::size_t>(written) >= capacity) {
        if (capacity > 0) out[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(written);
}

bool IsCrashReportName(std::string_view name) {
    ReportKey key;
    return ParseReportName(name, key);
}

std::vector<std::filesystem::path> ListCrashReports(const std::filesystem::path& folder) {
    std::vector<std::pair<ReportKey, std::filesystem::path>> found;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error part-way ends the walk and
    // keeps what was found.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        ReportKey key;
        if (!ParseReportName(it->path().filename().native(), key)) continue;
        // Kept apart from the loop's error, so that an entry whose type cannot be read is skipped
        // without ending the walk.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        found.emplace_back(std::move(key), it->path());
    }
    // Directory order is unspecified, and pruning relies on the oldest being first.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::filesystem::path> reports;
    reports.reserve(found.size());
    for (auto& entry : found)
        reports.push_back(std::move(entry.second));
    return reports;
}

std::vector<std::filesystem::path> PruneCrashReports(const std::filesystem::path& folder,
                                                     int keep) {
    std::vector<std::filesystem::path> reports = ListCrashReports(folder);
    // A negative count is treated as 0; converted directly, it would become a huge number and
    // nothing would be removed.
    const std::size_t kept = static_cast<std::size_t>(std::max(keep, 0));
    std::size_t removed = 0;
    // With seven reports and five to keep, this removes indexes 0 and 1, the two oldest.
    while (reports.size() - removed > kept) {
        std::error_code error;
        std::filesystem::remove(reports[removed], error);
        ++removed; // a report that cannot be removed is not counted as kept either
    }
    reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(removed));
    return reports;
}

std::size_t FormatCrashHeader(char* out, std::size_t capacity, std::uint32_t code,
                              std::uint64_t address) {
    return Clip(std::snprintf(out, capacity, "Crash! ExceptionCode: 0x%08X at Address: 0x%llx\n",
                              code, static_cast<unsigned long long>(address)),
                capacity);
}

std::size_t FormatAccessViolation(char* out, std::size_t capacity, bool writing,
                                  std::uint64_t address) {
    return Clip(std::snprintf(out, capacity, "Access violation %s address 0x%llx\n",
                              writing ? "writing" : "reading",
                              static_cast<unsigned long long>(address)),
                capacity);
}

std::size_t FormatCrashFrame(char* out, std::size_t capacity, int index, const char* symbol,
                             const char* file, int line, std::uint64_t pc) {
    const unsigned long long addr = pc;
    int written;
    // Each pointer is tested before it is read, and an empty string counts as unknown. A file
    // without a positive line number falls through to the address form.
    if (symbol && *symbol && file && *file && line > 0) {
        written = std::snprintf(out, capacity, "  [%d] %.*s - %s:%d\n", index,
                                kCrashMaxSymbolLength, symbol, file, line);
    } else if (symbol && *symbol) {
        written = std::snprintf(out, capacity, "  [%d] %.*s (addr: %llx)\n", index,
                                kCrashMaxSymbolLength, symbol, addr);
    } else {
        written = std::snprintf(out, capacity, "  [%d] (addr: %llx)\n", index, addr);
    }
    return Clip(written, capacity);
}

} // namespace Quillmere
