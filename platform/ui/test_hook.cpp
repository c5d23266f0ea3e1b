/*
 * Hooks nest: a new one becomes the active hook and its destructor puts back the one before, so
 * destroy them newest first.
 */
#include "platform/ui/test_hook.h"

namespace kz::ui {

namespace {
TestHook* g_active = nullptr;
}

TestHook::TestHook() : previous_(g_active) { g_active = this; }
TestHook::~TestHook() { g_active = previous_; }

TestHook* TestHook::active() { return g_active; }

std::optional<ScriptedAnswer> TestHook::next() {
    if (script_.empty()) return std::nullopt;
    ScriptedAnswer a = std::move(script_.front());
    script_.pop_front();
    return a;
}

}  // namespace kz::ui
