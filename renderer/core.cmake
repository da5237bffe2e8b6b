# Core sources and tests of the renderer.
