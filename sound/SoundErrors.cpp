/*
 * Turns device results and errno values into text for display. Device messages are written in
 * UTF-8 and converted on the way out. Success gives an empty string, which the loops in TBaseSound
 * rely on to tell that a stream opened.
 */
#include "sound/SoundErrors.h"

#include "platform/audio/TAudioDevice.h"

#include <cstring>

namespace SoundErrors {

namespace {

std::string DeviceTextUtf8(int result) {
    switch (result) {
    case AudioOk:
        return {};
    case AudioBadDeviceId:
        return "Неверный идентификатор устройства";
    case AudioAllocated:
        return "Драйвер уже открыт";
    case AudioInvalidHandle:
        return "Неверный описатель устройства";
    case AudioNoDriver:
        return "Отсутствует драйвер устройства";
    case AudioNoMem:
        return "Невозможно распределить или зафиксировать память";
    case AudioBadFormat:
        return "Неверный формат данных";
    case AudioStillPlaying:
        return "Блок данных находится в очереди на воспроизведение";
    case AudioUnprepared:
        return "Попытка воспроизведения неподготовленного блока данных";
    case AudioSync:
        return "Попытка воспроизведения на синхронном устройстве";
    // An unlisted code still gets a text, so it can't pass for success.
    default:
        return "Неизвестная ошибка";
    }
}

} // namespace

std::string DeviceText(int result) {
    return Utf8ToCp1251(DeviceTextUtf8(result));
}

std::string SystemText(int code) {
    char buffer[300] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer - 1);
    // Cut after the conversion, when a character is one byte, so none is split.
    return Utf8ToCp1251(std::string(text)).substr(0, 299);
}

} // namespace SoundErrors
