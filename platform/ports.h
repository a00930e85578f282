#pragma once
// The I/O port space: devices map the ports they decode. An unmapped port reads FFh and ignores
// writes, as an empty ISA bus does.

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace pc {

class Ports {
public:
    using Reader = std::function<uint8_t()>;
    using Writer = std::function<void(uint8_t)>;

    void Map(uint16_t port, Reader reader, Writer writer) { ports_[port] = Device{std::move(reader), std::move(writer)}; }

    uint8_t In(uint16_t port) const {
        auto it = ports_.find(port);
        return it != ports_.end() && it->second.reader ? it->second.reader() : 0xFF;
    }
    void Out(uint16_t port, uint8_t value) {
        auto it = ports_.find(port);
        if (it != ports_.end() && it->second.writer) it->second.writer(value);
    }

private:
    struct Device {
        Reader reader;
        Writer writer;
    };
    std::unordered_map<uint16_t, Device> ports_;
};

}  // namespace pc
