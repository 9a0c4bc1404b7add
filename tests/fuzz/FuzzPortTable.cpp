// The port owner table's parser on arbitrary file contents: it must never read out of bounds, and
// what it gives must keep the rules of the file: one row per line feed before the first NUL, no tab
// inside a column, a line feed only at a column's end.
#include "diagnostics/PortTable.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

using diagnostics::PortTable;
using diagnostics::PortTableRow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PortTable table = PortTable::fromText(text);

    const std::string_view beforeNul = text.substr(0, text.find('\0'));
    if (table.rowCount() != static_cast<std::size_t>(std::count(beforeNul.begin(), beforeNul.end(), '\n')))
        __builtin_trap();
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        const PortTableRow* row = table.rowAt(i);
        for (int column = 1; column <= PortTableRow::kColumnCount; ++column) {
            const std::string& value = row->text(column);
            const std::size_t lineFeed = value.find('\n');
            if (value.find('\t') != std::string::npos ||
                (lineFeed != std::string::npos && lineFeed + 1 != value.size()))
                __builtin_trap();
        }
    }
    if (table.rowAt(table.rowCount()) != nullptr)
        __builtin_trap();
    return 0;
}
