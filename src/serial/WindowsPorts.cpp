#include "serial/WindowsPorts.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace serial {
namespace {

std::string ClassicName(int number) {
    return number <= 9 ? "COM" + std::to_string(number) : "\\\\.\\COM" + std::to_string(number);
}

} // namespace

int WindowsPortNumber(const std::string& name) {
    std::string_view rest = name;
    if (rest.substr(0, 4) == "\\\\.\\")
        rest.remove_prefix(4);
    if (rest.size() < 4 || rest.size() > 7)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(rest[i])) != "COM"[i])
            return -1;
    }
    rest.remove_prefix(3);
    if (rest.size() > 1 && rest[0] == '0')
        return -1;
    int number = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::vector<std::string> WindowsPortCandidates(const std::vector<std::string>& registryPorts) {
    std::vector<int> numbers;
    for (const std::string& name : registryPorts) {
        const int n = WindowsPortNumber(name);
        if (n >= 0)
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    for (int n = 0; n < 20; ++n)
        numbers.push_back(n);
    std::vector<std::string> candidates;
    std::vector<int> seen;
    for (const int n : numbers) {
        if (n == 1 || n == 2 || std::find(seen.begin(), seen.end(), n) != seen.end())
            continue;
        seen.push_back(n);
        candidates.push_back(n < 20 ? ClassicName(n) : "\\\\.\\COM" + std::to_string(n));
    }
    return candidates;
}

} // namespace serial
