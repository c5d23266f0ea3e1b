#pragma once
// A large stretch of memory reserved at once and backed only where it is
// touched. Memory that a pass fills once and reads back (values waiting
// in memory for a later step) costs a page fault every 4 KiB when it is
// fresh, which on a virtual machine is dearer than writing the bytes; past
// its first 2 MiB the stretch is given in huge pages where the system
// offers them on request, so that a fault brings 2 MiB (from its start
// when more than that is expected to be used).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kz::memory {

class ReservedMemory {
public:
    // size bytes (at least one), unset until touched, of which about
    // expected bytes will be: nothing, and the reason in *error, when the
    // address space cannot be had.
    static std::optional<ReservedMemory> reserve(std::size_t size, std::size_t expected = 0,
                                                 std::string* error = nullptr);

    ReservedMemory(ReservedMemory&& other) noexcept;
    ReservedMemory& operator=(ReservedMemory&& other) noexcept;
    ReservedMemory(const ReservedMemory&) = delete;
    ReservedMemory& operator=(const ReservedMemory&) = delete;
    ~ReservedMemory();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    ReservedMemory(void* mapping, std::size_t mapped, std::uint8_t* data, std::size_t size)
        : mapping_(mapping), mapped_(mapped), data_(data), size_(size) {}
    void release();

    void* mapping_ = nullptr;
    std::size_t mapped_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kz::memory
