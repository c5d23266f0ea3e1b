#pragma once
// The parameter picture dialogs: the format of the one parameter field the
// parameter definition dialog edits, by its value type (numeric,
// character width, date, date-time, time). Each answers true after OK,
// when the entry holds the new format; Cancel leaves it as it was.
class QWidget;

namespace kz {
struct FieldEntry;
}

namespace kz::formats {

struct FormatContext;

bool runParamNumericPicture(QWidget* owner, FieldEntry& entry, const FormatContext& context);
bool runParamCharacterPicture(QWidget* owner, FieldEntry& entry);
bool runParamDatePicture(QWidget* owner, FieldEntry& entry, const FormatContext& context);
bool runParamDateTimePicture(QWidget* owner, FieldEntry& entry, const FormatContext& context);
bool runParamTimePicture(QWidget* owner, FieldEntry& entry, const FormatContext& context);
// The one that fits the entry's value type.
bool runParamPicture(QWidget* owner, FieldEntry& entry, const FormatContext& context);

}  // namespace kz::formats
