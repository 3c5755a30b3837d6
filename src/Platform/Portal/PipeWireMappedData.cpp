/*
 * Gives a readable pointer to a PipeWire data block. It uses the block's own pointer when there is
 * one and otherwise maps its file read-only, unmapping it on destruction.
 */
#include "Platform/Portal/PipeWireMappedData.h"

#include <spa/buffer/buffer.h>
#include <sys/mman.h>
#include <unistd.h>

PipeWireMappedData::PipeWireMappedData(const spa_data& data) {
    if (data.data) {
        m_start = static_cast<const std::uint8_t*>(data.data);
        return;
    }
    const off_t page = off_t(sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned offset: with 4096-byte pages and mapoffset 5000, offset is 4096
    // and the block starts 904 bytes into the mapping.
    const off_t offset = off_t(data.mapoffset) / page * page;
    m_length = std::size_t(off_t(data.mapoffset) - offset) + data.maxsize;
    void* address = mmap(nullptr, m_length, PROT_READ, MAP_SHARED | MAP_POPULATE, int(data.fd), offset);
    if (address == MAP_FAILED)
        return;
    m_mapping = address;
    m_start = static_cast<const std::uint8_t*>(address) + (off_t(data.mapoffset) - offset);
}

PipeWireMappedData::~PipeWireMappedData() {
    if (m_mapping)
        munmap(m_mapping, m_length);
}
