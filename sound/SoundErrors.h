#pragma once
// The texts the audio engine shows when a device or a file fails, in
// Windows-1251 like every text of the program.
#include "platform/TextCodec.h"

#include <string>

namespace SoundErrors {

inline const std::string Caption = Utf8ToCp1251("Ошибка!");
inline const std::string Unknown = Utf8ToCp1251("Неизвестная ошибка");
inline const std::string PlayTimeout =
    Utf8ToCp1251("Не удается воспроизвести данные - вышел лимит времени");
inline const std::string RecordTimeout =
    Utf8ToCp1251("Не удается записать данные - вышел лимит времени");
inline const std::string NoMixers = Utf8ToCp1251("Отсутствуют микшеры!");

// The text of a device result (an AudioResult); empty for success.
std::string DeviceText(int result);
// The system's text for errno `code`.
std::string SystemText(int code);

} // namespace SoundErrors
