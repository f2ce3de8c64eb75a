#include "Transport/ScriptInput.h"

#include <algorithm>

namespace {

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// The authority of a URL ("alice:secret@host:8443" of "https://alice:secret@host:8443/x"); a URL
// without a scheme ("alice@host/dav") is taken as libcurl takes it, as an http URL.
std::string_view authorityOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos && scheme < url.find_first_of("/?#"))
        url.remove_prefix(scheme + 3);
    return url.substr(0, url.find_first_of("/?#"));
}

} // namespace

std::string_view withoutTrailingLineBreaks(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> usableCredential(std::string_view given) {
    given = withoutTrailingLineBreaks(given);
    if (std::any_of(given.begin(), given.end(), isControl))
        return std::nullopt;
    return std::string(given);
}

ServerUrlProblem serverUrlProblem(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), [](char c) { return c == ' ' || isControl(c); }))
        return ServerUrlProblem::characters;
    if (authorityOf(url).find('@') != std::string_view::npos)
        return ServerUrlProblem::credentials;
    return ServerUrlProblem::none;
}
