#include "comm/peers/TNickRule.h"

std::string TNickRule::ForType(int nickType, const std::string& computerName,
                               const std::string& login, const std::string& name) {
    switch (nickType) {
    case Login:
        return login;
    case Name:
        return Limited(name);
    default:
        return computerName;
    }
}
