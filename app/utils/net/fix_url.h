#pragma once

// The one rewrite of addresses that mods write by hand: version files linked through a file
// host's web page instead of the file itself.

#include <QString>

// The address to fetch: a GitHub file page of a ".version" file becomes its raw-content
// address, a Dropbox shared ".version" link with "dl=0" asks for the file with "dl=1";
// anything else is left as it is.
QString fixUrl(const QString& url);
