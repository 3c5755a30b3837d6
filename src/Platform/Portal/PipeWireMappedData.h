#pragma once

#include <cstddef>
#include <cstdint>

struct spa_data;

// The memory of a PipeWire buffer's data block while the object lives: plain memory as it is, a memory file
// mapped for the occasion, so that an image counts in our resident memory only while it is read.
class PipeWireMappedData {
public:
    explicit PipeWireMappedData(const spa_data& data);
    ~PipeWireMappedData();
    PipeWireMappedData(const PipeWireMappedData&) = delete;
    PipeWireMappedData& operator=(const PipeWireMappedData&) = delete;

    // The first byte of the block; null when it cannot be read.
    const std::uint8_t* start() const { return m_start; }

private:
    void* m_mapping = nullptr;
    std::size_t m_length = 0;
    const std::uint8_t* m_start = nullptr;
};
