// The held snapshot: while a caller that draws many polygons and makes no GL
// call of its own in between (a mesh) holds the captured state, only the
// first glBegin takes the whole snapshot and the others only the current
// colour, normal and texture coordinates. Nothing else of the snapshot can
// change in between: the other GL calls made there are the renderer's own
// (the hand-off, the written pixels' display, the depth read-back), and each
// leaves every piece of state it touches as it found it by the time the hold
// ends - except the current attributes, which a hand-off sets to those of the
// last vertex it sent, and which the renderer then knows without asking GL
// (asking makes GL flush the vertices it gathered).
//
// Plain data, no GL: GLRenderer asks it what to capture and tells it what
// GL's current attributes became.
#pragma once

#include "Records.h"

class HeldSnapshot {
public:
    // Starts or ends a hold; either way the next glBegin takes the whole
    // snapshot and asks GL for the current attributes.
    void hold(bool held);
    bool isHeld() const { return held_; }

    // Whether the next glBegin must take the whole snapshot: outside a hold
    // always, within one until the first glBegin took it.
    bool needsWholeSnapshot() const { return !(held_ && captured_); }
    void wholeSnapshotTaken() { captured_ = held_; }

    // What this knows of GL's current colour, normal and texture coordinates
    // (the position is not one of them).
    bool knowsCurrentAttributes() const { return known_; }
    const Vertex& currentAttributes() const { return attributes_; }
    // GL's current attributes are now v's: read from GL, or left by a
    // hand-off whose last vertex was v.
    void currentAttributesAre(const Vertex& v);
    // A colour, normal or texture coordinate went to GL unseen.
    void currentAttributesChanged() { known_ = false; }
    // Copies the known attributes into v, leaving its position.
    void copyCurrentAttributesTo(Vertex& v) const;

private:
    bool held_ = false;      // a hold is in force
    bool captured_ = false;  // and a glBegin took the whole snapshot since
    bool known_ = false;     // attributes_ are GL's current attributes
    Vertex attributes_;
};
