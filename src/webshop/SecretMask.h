#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text with every place that stands for one of the secrets replaced by "***".
// A secret is found as sent (its UTF-8 bytes) and with any of its characters
// escaped the ways a shop, a proxy or its error page repeat a request:
//
//   JSON    \"  \\  \/  \b \f \n \r \t  \u00e4 (either case)  \ud83d\ude00
//   URL     %C3%A4 (either case)  + for a blank
//   HTML    &quot; &amp; &lt; &gt; &apos;  &#228;  &#xE4;
//
// mixed freely, and also with the characters of an escape escaped once more,
// as in a repeated request inside a JSON string (\\\" for ", %5Cu0041 for A).
// Places that overlap become one mask; everything else stays byte for byte.
std::string MaskEncodedSecrets(std::string_view text, const std::vector<std::string_view>& secrets);
