#include "frame/error_text.h"

std::string Error_box_text(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes, so the bytes of a UTF-8 character sort after ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

std::string Application_title(std::string_view program_path) {
    const std::size_t slash = program_path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}
