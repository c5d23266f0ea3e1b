/*
 * Carries out the viewer's exchanges with the run-time library over one shared page, where each
 * side signals the other by an event. Every public exchange opens the objects anew from names_, so
 * only pageHeld_ and refused_ carry over between calls. handshake and readKeys leave pageHeld_ set
 * when they refuse what the page holds; the next status or end step then answers on that page at
 * once. All status steps go through writeStep, which otherwise waits for the start event first.
 */
#include "viewer/conversation.h"

#include <new>
#include <unordered_set>

#include "platform/codepage/codepage.h"
#include "platform/runtimeapi/conversation_objects.h"

namespace kz::viewer {

using runtimeapi::ConversationObjects;
using runtimeapi::ConversationPage;
using runtimeapi::ConversationStep;

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\v'; }

// Writes one step: waits for the start event unless the page is the
// viewer's already, writes and sets the viewer's event.
template <typename Write>
bool writeStep(ConversationObjects& o, bool& pageHeld, Write write) {
    if (!pageHeld && !o.waitStart(kStatusStepWait)) return false;
    // Only one step may use a held page; the next must wait for the library's start event again.
    pageHeld = false;
    ConversationPage page = o.page();
    write(page);
    // Set after the page is written, since the event tells the library that the step is there to
    // read.
    o.setEvent();
    return true;
}

}  // namespace

Handshake ViewerConversation::handshake(std::string* pageText) {
    auto o = ConversationObjects::open(names_);
    if (!o) return Handshake::Missing;
    if (!o->waitStart(kHandshakeWait)) return Handshake::NoStart;
    const std::string line = o->page().lineText();
    if (line != runtimeapi::conversationVersionLine(runtimeapi::kConversationVersion)) {
        if (pageText) *pageText = line;
        pageHeld_ = true;  // the refusal's message is the answer
        return Handshake::WrongVersion;
    }
    o->page().setStep(ConversationStep::Accepted);
    o->setEvent();
    return Handshake::Accepted;
}

std::optional<std::vector<ControlEntry>> ViewerConversation::readKeys(bool keepSemicolons, int* status) {
    std::vector<ControlEntry> list;
    refused_.clear();
    // Every refusal passes through here: it hands the lines taken so far to refused_, where
    // keysDespiteFailure finds them.
    auto fail = [&](int code) -> std::optional<std::vector<ControlEntry>> {
        if (status) *status = code;
        refused_ = std::move(list);
        return std::nullopt;
    };
    auto o = ConversationObjects::open(names_);
    if (!o) return fail(kControlBadLine);
    try {
        for (;;) {
            // No start event was taken here, so pageHeld_ stays false and a later status step
            // waits for its own.
            if (!o->waitStart(kKeyLineWait)) return fail(kControlBadLine);
            const std::string line = o->page().lineText();
            if (line.empty()) {
                o->page().setStep(ConversationStep::KeysEnd);
                o->setEvent();
                break;
            }
            // From here on the page is the viewer's until it answers.
            pageHeld_ = true;
            std::size_t first = 0;
            while (first < line.size() && isWhite(line[first])) ++first;
            const std::size_t eq = line.find('=', first);
            // Returns with pageHeld_ still set: the status that reports the bad line is the answer
            // to it.
            if (eq == std::string::npos) return fail(kControlBadLine);
            ControlEntry e;
            e.name.assign(line, first, eq - first);
            while (!e.name.empty() && isWhite(e.name.back())) e.name.pop_back();
            std::size_t v = eq + 1;
            // The scope limits keep their leading blanks: they are part of a key.
            if (!codepage::equalNoCase(e.name, "RI_LOSCOPE") && !codepage::equalNoCase(e.name, "RI_HISCOPE"))
                while (v < line.size() && isWhite(line[v])) ++v;
            // For "RI_COPIES = 2 ; two" the value is "2 ", its trailing blank kept; with
            // keepSemicolons it is "2 ; two".
            const std::size_t end = keepSemicolons ? std::string::npos : line.find(';', v);
            e.value.assign(line, v, end == std::string::npos ? std::string::npos : end - v);
            list.push_back(std::move(e));
            pageHeld_ = false;
            o->page().setStep(ConversationStep::Accepted);
            o->setEvent();
        }
        // These checks come after the empty line was answered with KeysEnd, so the page is no
        // longer held, and a status about them waits for a new start event.
        if (list.empty()) return fail(kControlNoEntry);
        std::unordered_set<std::string> seen;
        // Names are compared in upper case, so RI_Copies and RI_COPIES count as the same key.
        for (const auto& e : list)
            if (!seen.insert(codepage::upper(e.name)).second) return fail(kControlDuplicate);
    } catch (const std::bad_alloc&) {
        return fail(kControlNoMemory);
    }
    if (status) *status = kControlOk;
    return list;
}

bool ViewerConversation::sendStatus(const StatusSteps& s) {
    auto o = ConversationObjects::open(names_);
    if (!o) return false;
    // The first step that fails ends the report, and the steps after it are not sent. With a
    // message and a record number of -1, five steps go out: message, letter, reports, pages and
    // end.
    if (s.withMessage) {
        if (!writeStep(*o, pageHeld_, [&](ConversationPage& p) { p.setMessage(s.message); })) return false;
        if (!writeStep(*o, pageHeld_, [&](ConversationPage& p) { p.setLetter(s.letter); })) return false;
    }
    if (!writeStep(*o, pageHeld_, [&](ConversationPage& p) { p.setNumber(ConversationStep::Reports, s.reports); }))
        return false;
    if (!writeStep(*o, pageHeld_, [&](ConversationPage& p) { p.setNumber(ConversationStep::Pages, s.pages); }))
        return false;
    // A control record whose number was not given leaves its step out.
    if (s.recordNumber >= 0 && !writeStep(*o, pageHeld_, [&](ConversationPage& p) {
            p.setNumber(ConversationStep::RecordNumber, s.recordNumber);
        }))
        return false;
    // Without a message no end step is sent here; sendEnd can send it later.
    if (s.withMessage) return writeStep(*o, pageHeld_, [](ConversationPage& p) { p.setStep(ConversationStep::End); });
    return true;
}

bool ViewerConversation::sendEnd() {
    auto o = ConversationObjects::open(names_);
    if (!o) return false;
    return writeStep(*o, pageHeld_, [](ConversationPage& p) { p.setStep(ConversationStep::End); });
}

}  // namespace kz::viewer
