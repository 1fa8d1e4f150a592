#pragma once

// The effect writer: version-3 .eft effect files from text sources, the effect-number table as
// C++ for the client, and the small generated textures the sample effects draw with.
//
// An effect source, one statement a line, '#' starts a comment:
//   transform position X Y Z rotation X Y Z scale X Y Z   (the editor's preview placement)
//   template NAME ... end      a particle template; fields below, one a line
//   root NAME [delay TICKS]    a template the effect starts with
//   link PARENT CHILD          CHILD is spawned by PARENT on CHILD's event
// Template fields: `flags` words (curves lines simple ring facing mesh hidden), `blend`
// (additive alpha lit or a number), `event` (first death age period or a number), `track NAME
// MIN MAX T:V...` (points at age T 0..1 with value V 0..1), `frame TEXTURE U0 V0 U1 V1` (one
// per frame), `rotation` and `rotationRange` in degrees, and the record's other fields by name
// (count life delay extraDelay spread velocity position size ...; see the field table).

#include <cstdint>
#include <string>
#include <string_view>

bool CompileEffect(std::string_view source, std::string* eft, std::string* error);
// "NUMBER NAME" lines to a C++ source defining GetEffectFileTable.
bool CompileEffectTable(std::string_view source, std::string* cpp, std::string* error);
// A square TGA picture: "glow" a soft round spot, "ring" a bright band, "spark" a thin cross,
// "flake" a six-armed star; white with the shape in its alpha.
bool MakeEffectTexture(std::string_view shape, uint32_t size, std::string* tga, std::string* error);
