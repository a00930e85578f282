#pragma once
// The I/O port space: devices map the ports they decode. An unmapped port reads FFh and ignores
// writes, as an empty ISA bus does.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace pc {

class Ports {
public:
    using Reader = std::function<uint8_t()>;
    using Writer = std::function<void(uint8_t)>;

    void Map(uint16_t port, Reader reader, Writer writer) { Slot(port) = Device{std::move(reader), std::move(writer)}; }

    uint8_t In(uint16_t port) const {
        const Device* device = Find(port);
        return device && device->reader ? device->reader() : 0xFF;
    }
    void Out(uint16_t port, uint8_t value) {
        const Device* device = Find(port);
        if (device && device->writer) device->writer(value);
    }

private:
    struct Device {
        Reader reader;
        Writer writer;
    };
    // The ports of the PC's own devices (the first 400h, which every ISA card decodes) sit in a
    // table, since the interrupt controller's are written at every hardware interrupt; the rest
    // in a map.
    static constexpr uint32_t TablePorts = 0x400;

    Device& Slot(uint16_t port) {
        if (port >= TablePorts) return others_[port];
        if (!table_) table_ = std::make_unique<std::array<Device, TablePorts>>();
        return (*table_)[port];
    }
    const Device* Find(uint16_t port) const {
        if (port < TablePorts) return table_ ? &(*table_)[port] : nullptr;
        auto it = others_.find(port);
        return it != others_.end() ? &it->second : nullptr;
    }

    std::unique_ptr<std::array<Device, TablePorts>> table_;
    std::unordered_map<uint16_t, Device> others_;
};

}  // namespace pc
