// Writing the evaluation's result into its destination in the stored form
// of its type.
#include "expr/run/interpreter.h"

#include <cmath>
#include <cstring>

#include "expr/run/interpreter_internal.h"
#include "expr/expr_strings.h"
#include "platform/strings/string_table.h"
#include "model/field_entry.h"

namespace kz::expr {

using namespace interpreter_detail;

// ---- delivering the result ---------------------------------------------------

int Interpreter::deliver(std::uint8_t* dest, int width, int* previousMemo) {
    int max = maxText();
    // A width of zero or less asks for the longest text the settings allow.
    if (width <= 0) width = max;
    bool cut = false;
    // base_ is the floor of this evaluation's cells; at that level the code left no result, and
    // dest stays untouched.
    if (sp_ == base_) {
        underflow_ = true;
        return EvalStackUnderflow;
    }
    // Copied before anything is popped, so its tag, flag and value can still be read once sp_ has
    // moved down.
    const Cell top = sp_[-1];
    const std::uint8_t tag = top.tag;
    auto writeText = [&](const char* s, std::size_t n) {
        // Up to width characters and a NUL are written, so dest needs width + 1 bytes. With width
        // 10, a text of 14 is cut to 10, the NUL goes to dest[10] and the answer becomes
        // EvalTextCut.
        if (n > std::size_t(width)) {
            n = std::size_t(width);
            cut = true;
        }
        std::memmove(dest, s, n);
        dest[n] = 0;
    };
    auto zeroForm = [&](std::uint32_t type) {
        // Zero in the stored layout of the type: a date-time has its day in four bytes and its
        // time in the eight after them. A time alone keeps that offset of 4 and leaves the first
        // four bytes as they were. A memo gets nothing here; its header is copied separately.
        if (type & kFieldDateTime) {
            writeI32(dest, 0);
            writeDouble(dest + 4, 0);
        } else if (type & kFieldTime) {
            writeDouble(dest + 4, 0);
        } else if (type & kFieldDate) {
            writeI32(dest, 0);
        } else if (type & kFieldLogical) {
            dest[0] = 0;
        } else if (type & kFieldNumeric) {
            writeDouble(dest, 0);
        } else if (!(type & kFieldMemo)) {
            dest[0] = 0;
        }
    };

    if (tag == TagEmptyMemo || tag == TagField || tag == TagPreviousField) {
        bool previous = false;
        FieldEntry* f = popFieldRef(&previous);
        if (!f) {
            if (tag != TagEmptyMemo) return EvalInvalidOpcode;
            return EvalDone;  // no temporary memo entry: nothing to copy
        }
        std::uint32_t t = fieldType(*f);
        const std::uint8_t* v = fieldBuffer(*f, previous);
        // Read after the pop, which may itself set pending_. A pending result is delivered as its
        // type's zero, though a memo still gets its header.
        if (pending_) {
            zeroForm(t);
            if (t & kFieldMemo) services_->copyMemoHeader(*f, previous, dest);
        } else if (t & kFieldMemo) {
            services_->copyMemoHeader(*f, previous, dest);
            if (previous && previousMemo) *previousMemo = 1;
        } else if (!v) {
            zeroForm(t);
        } else if (t & kFieldDateTime) {
            // Moved, not copied, since dest can be the value buffer of the field being read.
            std::memmove(dest, v, 12);
        } else if (t & kFieldTime) {
            std::memmove(dest + 4, v + 4, 8);
        } else if (t & kFieldNumeric) {
            std::memmove(dest, v, 8);
        } else if (t & kFieldLogical) {
            // A stored nonzero byte becomes 1, and logical_ marks the result as a logical one.
            dest[0] = v[0] ? 1 : 0;
            logical_ = true;
        } else if (t & kFieldDate) {
            std::memmove(dest, v, 4);
        } else {
            char* tb = textBuffer1();
            std::size_t n = fieldText(*f, previous, tb, kTextBufferBytes);
            writeText(tb, n);
        }
    } else if (tag == TagText) {
        char* tb = textBuffer1();
        std::size_t n = popString(tb);
        if (pending_)
            dest[0] = 0;
        else
            writeText(tb, n);
    } else if (tag == TagDate) {
        // The cell's own flag has to join pending_ before the value is chosen.
        pending_ |= top.flag;
        --sp_;
        writeI32(dest, pending_ ? 0 : top.i);
    } else if (tag == TagDateTime) {
        pending_ |= top.flag;
        --sp_;
        writeI32(dest, pending_ ? 0 : top.i);
        writeDouble(dest + 4, pending_ ? 0 : top.number);
    } else if (tag == TagTime) {
        pending_ |= top.flag;
        --sp_;
        writeDouble(dest + 4, pending_ ? 0 : top.number);
    } else if (tag == TagQueryMarker) {
        --sp_;
        char* tb = libraryBuffer();
        std::size_t n = 0;
        // Outside a viewer no override is asked for, and the report's own query text is tried. An
        // override that is neither None nor Replaced, or a missing query text, ends in the text
        // for all records.
        QueryOverride over =
            settings_.program.viewer() ? services_->queryOverride(tb, kLibraryBufferBytes) : QueryOverride::None;
        if (over == QueryOverride::Replaced) {
            auto head = stringTableText(kStrAllRecordsWhere).value_or("");
            std::size_t rest = std::strlen(tb);
            // The override already sits at the start of tb and moves up to make room for the
            // heading. It is shortened first so that both and the NUL fit: in a buffer of 100 with
            // a heading of 20, at most 79 characters remain.
            if (head.size() + rest >= kLibraryBufferBytes) rest = kLibraryBufferBytes - 1 - head.size();
            std::memmove(tb + head.size(), tb, rest);
            std::memcpy(tb, head.data(), head.size());
            n = head.size() + rest;
            tb[n] = 0;
        } else if (over == QueryOverride::None && services_->queryText(tb, kLibraryBufferBytes)) {
            n = std::strlen(tb);
        } else {
            auto all = stringTableText(kStrAllRecords).value_or("");
            n = all.size();
            std::memcpy(tb, all.data(), n);
        }
        writeText(tb, n);
    } else if (tag == TagNumber) {
        double v = popNumberRaw();
        // A logical result is one byte, a number eight; writing the wrong form would overrun or
        // misread dest.
        if (logical_)
            dest[0] = (!pending_ && v != 0) ? 1 : 0;
        else
            writeDouble(dest, pending_ ? 0 : v);
    } else {
        // An unknown tag still gives up its cell, so the stack is left one lower as after a normal
        // result.
        dropCell();
        return EvalInvalidOpcode;
    }
    return cut ? EvalTextCut : EvalDone;
}

}  // namespace kz::expr
