// CP1252 <-> Unicode at the Qt boundary. Inside the program every text is
// CP1252 bytes; widgets take and give QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quorvat::toolkit {

QString fromCp1252(std::string_view bytes);
// Characters without a CP1252 byte become '?'.
std::string toCp1252(const QString& text);

}  // namespace quorvat::toolkit
