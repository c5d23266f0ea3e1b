#pragma once
// The run-time library's side of a viewer conversation in a thread of the
// test, for a viewer run in the test's own process (where a box must be
// answered through the test hook).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtimeapi/conversation_objects.h"
#include "platform/runtimeapi/conversation_page.h"

namespace kz::test {

// The library's side in a thread: the version line, the key lines, then
// every step (one start event after each), logged.
struct PeerThread {
    runtimeapi::ConversationObjects objects;
    std::vector<std::string> keys;
    std::vector<std::string> log;
    std::atomic<bool> done{false};
    std::mutex logged;
    std::condition_variable stepLogged;
    std::thread thread;

    PeerThread(runtimeapi::ConversationObjects o, std::vector<std::string> k)
        : objects(std::move(o)), keys(std::move(k)) {
        objects.page().setLineText(runtimeapi::conversationVersionLine(1));
        objects.setStart();
        thread = std::thread([this] { run(); });
    }
    ~PeerThread() {
        done = true;
        thread.join();
    }
    bool step() {
        while (!done)
            if (objects.waitEvent(std::chrono::milliseconds(20))) return true;
        return false;
    }
    void record() {
        runtimeapi::ConversationPage p = objects.page();
        std::string s = std::to_string(p.step());
        if (p.step() == 3) s += " " + p.message();
        {
            std::lock_guard<std::mutex> hold(logged);
            log.push_back(s);
        }
        stepLogged.notify_all();
    }
    // Waits until the peer has seen `count` steps (or 10 seconds passed).
    void awaitSteps(std::size_t count) {
        std::unique_lock<std::mutex> hold(logged);
        stepLogged.wait_for(hold, std::chrono::seconds(10), [&] { return log.size() >= count; });
    }
    void run() {
        if (!step()) return;
        record();
        keys.push_back("");
        for (const std::string& k : keys) {
            objects.page().setLineText(k);
            objects.setStart();
            if (!step()) return;
            record();
            if (objects.page().step() != 9) break;
        }
        while (true) {
            objects.setStart();
            if (!step()) return;
            record();
        }
    }
};

}  // namespace kz::test
