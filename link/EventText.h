// The texts of alarm history events: the event table by channel or event code and key character, and the name
// of the sensor or output contact an event concerns, read from the selected terminal's database.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct EventTextRow {
    int type;  // what goes in front of the text: 0 nothing, 1 the sensor's name, 2 the contact's name, 3
               // nothing
    char code[3];
    char key;
    const char* text;
};

// The event table, in its order (without the end row).
std::span<const EventTextRow> EventTextTable();

// The event text of channel or event code `channel` (2 characters) and key character `key` on device `device`
// ("I02", ...): the table's text, behind the sensor's or contact's name where the row says so ("名称未登録"
// for a name that is empty or all "_"). Channels "01" to "30" are sensors, "31" to "60" output contacts 1
// to 30. Empty when the table has no such row.
std::string FormatEventText(std::string_view channel, char key, std::string_view device);

// SENCER_NAME (type 1) or SETTEN_NAME (type 2) of the channel of `device` of the selected terminal, as
// stored; empty for other types, without a row, or on a database error.
std::string LookupEventChannelName(int type, std::string_view channel, std::string_view device);
