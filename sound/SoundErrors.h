#pragma once
// The texts the audio engine shows when a device or a file fails.
#include <string>

namespace SoundErrors {

inline const std::string Caption = "Ошибка!";
inline const std::string Unknown = "Неизвестная ошибка";
inline const std::string PlayTimeout = "Не удается воспроизвести данные - вышел лимит времени";
inline const std::string RecordTimeout = "Не удается записать данные - вышел лимит времени";
inline const std::string NoMixers = "Отсутствуют микшеры!";

// The text of a device result (an AudioResult); empty for success.
std::string DeviceText(int result);
// The system's text for errno `code`.
std::string SystemText(int code);

} // namespace SoundErrors
