// The pipeline driver's own arithmetic between the stages: the transforms to
// eye space and to clip space, and the divide by w with the viewport mapping
// to window space. Each works in place on a list of vertices, in single
// precision, every product rounded before it is summed, in the order written
// in Transforms.cpp: the software pictures depend on these bits.
#pragma once

#include "Records.h"

// Positions by the modelview matrix; normals by its upper 3 x 3 block itself
// (not its inverse transpose: the fixed-function results this is compared
// with use uniform scales only), then made unit length where their length is
// above zero (a zero or not-a-number length leaves them as they are).
void toEyeSpace(const Matrix4& modelview, VertexList& vertices);

// Positions by the projection matrix.
void toClipSpace(const Matrix4& projection, VertexList& vertices);

// The divide by w and the viewport mapping (viewport: x, y, width, height):
// x * (hw / w) + (hw + x0), y * (hh / w) + (hh + y0), z * (0.5 / w) + 0.5,
// w * (1 / w), with hw and hh half the viewport's width and height. A vertex
// with w = 0 is scaled without the division and keeps w = 0; a w that is not
// a number is divided like any other.
void toWindowSpace(const int viewport[4], VertexList& vertices);
