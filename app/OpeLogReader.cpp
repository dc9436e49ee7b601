/*
 * Reads the whole log through ReadOperationLog and splits it into whole lines. It then walks the
 * lines from the last one, filling each row's six cells.
 */
#include "app/OpeLogReader.h"

#include "core/OpeLogLine.h"
#include "core/OperationLog.h"

std::vector<OpeLogRow> OpeLogReader::ReadNewestFirst() {
    const std::optional<std::string> data = ReadOperationLog();
    if (!data) {
        return {};
    }
    const std::vector<std::string_view> lines = OpeLogLine::WholeLines(*data);
    std::vector<OpeLogRow> rows;
    rows.reserve(lines.size());
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        OpeLogRow row;
        std::size_t c = 0;
        // The order of this list sets the column order of cells, matching OpeLogRow's comment.
        for (const OpeLogLine::Slot slot :
             {OpeLogLine::kTime, OpeLogLine::kTermId, OpeLogLine::kKind, OpeLogLine::kDetail,
              OpeLogLine::kResult, OpeLogLine::kOperator}) {
            row.cells[c++] = OpeLogLine::Field(*line, slot);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
