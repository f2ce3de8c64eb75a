// What a script hands to the client for its requests (credentials, the server URL) before it goes
// into a request: text that could add or split a header line, or carry credentials where they
// do not belong, is refused, never sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `text` without the line breaks (CR, LF) at its end, which a FileMaker field or list value
// leaves and which no credential or URL holds.
std::string_view withoutTrailingLineBreaks(std::string_view text);

// A user name, password or token as a request can carry it: its trailing line breaks trimmed;
// nothing when a control character (CR, LF, NUL, TAB, DEL and the others below 0x20) is still in
// it, as one would add or split a header line. Blanks are part of a credential and stay.
std::optional<std::string> usableCredential(std::string_view given);

// Why a server URL cannot be used, if it cannot.
enum class ServerUrlProblem {
    none,
    // A user name or password before the host ("https://alice:secret@host/"): it would be
    // copied into every href handed out, and is never used to log in (CardDav_SetAuth is).
    credentials,
    // A control character or a blank: no URL holds one, and a line break would end the request
    // line.
    characters,
};
ServerUrlProblem serverUrlProblem(std::string_view url);
