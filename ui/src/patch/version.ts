// The patch the interface shows: the top bar's badge and the version of the patch notes.
export const kPatchVersion = "26.15";
