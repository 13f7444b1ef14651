#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Path text rules of the file systems, on plain strings (no file access).

/// The components of a path: a leading "/" is a component of its own, so is
/// a trailing one; repeated slashes count as one.
std::vector<std::string> AMBPathComponents(std::string_view path);
/// The last component, trailing "/" ignored: "" for "", "/" for "/".
std::string AMBLastPathComponent(std::string_view path);
/// The extension of the last component: after its last ".", unless that
/// dot starts the component.
std::string AMBPathExtension(std::string_view path);
/// `base` and `component` with one "/" between them, repeated slashes and a
/// trailing "/" removed. A leading "/" in `component` does not make it absolute.
std::string AMBPathByAppendingPathComponent(std::string_view base, std::string_view component);
/// The text before the first "?", or the whole text.
std::string AMBStripQueryParametersFromPath(std::string_view path);
/// Resolves ".." components: each removes itself and the nearest remaining
/// component before it (one with nothing before it just goes); "."
/// components stay. Keeps a leading and a trailing "/", collapses repeated ones.
std::string AMBNormalizePath(std::string_view path);
/// True when copying or moving the directory `source` to `destination`
/// would put it inside itself.
bool AMBPathIsInside(std::string_view source, std::string_view destination);
