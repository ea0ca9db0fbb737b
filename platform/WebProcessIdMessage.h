#pragma once

/** The message in which the web-process extension tells its view the web process's id
    (parameter: a 32-bit integer). Shared by the extension and the view. */
inline constexpr const char* webProcessIdMessageName = "quorvantel-web-process-id";
