#include "Platform/Portal/PipeWireMappedData.h"

#include <spa/buffer/buffer.h>
#include <sys/mman.h>
#include <unistd.h>

PipeWireMappedData::PipeWireMappedData(const spa_data& data)
    : PipeWireMappedData(data, 0, data.maxsize) {}

PipeWireMappedData::PipeWireMappedData(const spa_data& data, std::size_t first, std::size_t length) {
    if (data.data) {
        m_start = static_cast<const std::uint8_t*>(data.data) + first;
        return;
    }
    const off_t wanted = off_t(data.mapoffset) + off_t(first);
    const off_t page = off_t(sysconf(_SC_PAGESIZE));
    const off_t offset = wanted / page * page;
    m_length = std::size_t(wanted - offset) + length;
    void* address = mmap(nullptr, m_length, PROT_READ, MAP_SHARED | MAP_POPULATE, int(data.fd), offset);
    if (address == MAP_FAILED)
        return;
    m_mapping = address;
    m_start = static_cast<const std::uint8_t*>(address) + (wanted - offset);
}

PipeWireMappedData::~PipeWireMappedData() {
    if (m_mapping)
        munmap(m_mapping, m_length);
}
