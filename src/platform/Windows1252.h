#pragma once

// The Windows-1252 code page as a fixed table, the same on every machine
// whatever its locale: Linux's stand-in for the ANSI code page.
namespace windows1252 {

char16_t CharacterOfByte(unsigned char byte);

// False when the code page has no byte for the character.
bool ByteOfCharacter(char16_t character, char& byte);

}  // namespace windows1252
