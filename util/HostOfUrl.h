#pragma once

#include <QString>

// The host a URL asks, as host pauses and the check pool name hosts: scheme
// and host name in lower case, the port always given. Empty for a URL without
// a host. Any thread.
QString HostOfUrl(const QString &url);
