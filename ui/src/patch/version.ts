// The patch the interface shows: the top bar's badge and the version of the patch notes.
// The patch page's rules are imported here, in the part of the feature the main script holds:
// the page itself is a lazily loaded chunk, and the shell links one stylesheet.
import "./patch.css";

export const kPatchVersion = "26.15";
