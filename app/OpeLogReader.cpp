#include "app/OpeLogReader.h"

#include <algorithm>

#include "core/OpeLogLine.h"
#include "core/OperationLog.h"

namespace {

// As many entries as the log keeps between two trims (the help page's 999).
constexpr std::size_t kShownRows = 999;

}  // namespace

std::vector<OpeLogRow> OpeLogReader::ReadNewestFirst() {
    const std::optional<std::string> data = ReadOperationLog();
    if (!data) {
        return {};
    }
    const std::vector<std::string_view> lines = OpeLogLine::WholeLines(*data);
    std::vector<OpeLogRow> rows;
    const std::size_t shown = std::min(lines.size(), kShownRows);
    rows.reserve(shown);
    for (auto line = lines.rbegin(); line != lines.rbegin() + static_cast<std::ptrdiff_t>(shown); ++line) {
        OpeLogRow row;
        std::size_t c = 0;
        for (const OpeLogLine::Slot slot :
             {OpeLogLine::kTime, OpeLogLine::kTermId, OpeLogLine::kKind, OpeLogLine::kDetail,
              OpeLogLine::kResult, OpeLogLine::kOperator}) {
            row.cells[c++] = OpeLogLine::Field(*line, slot);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
