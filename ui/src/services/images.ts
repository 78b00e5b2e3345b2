// Image addresses of the public game-data mirror; the backend's image cache accepts exactly
// these two hosts.
export const kMirrorFileHost = "raw.communitydragon.org";
export const kMirrorCdnHost = "cdn.communitydragon.org";

const kGameDataPath = "/latest/plugins/rcp-be-lol-game-data/global/default/v1";

export const championIconUrl = (championId: number | string) =>
  `https://${kMirrorFileHost}${kGameDataPath}/champion-icons/${championId}.png`;
export const profileIconUrl = (profileIconId: number | string) =>
  `https://${kMirrorFileHost}${kGameDataPath}/profile-icons/${profileIconId}.jpg`;
export const splashArtUrl = (championId: number | string) =>
  `https://${kMirrorCdnHost}/latest/champion/${championId}/splash-art/centered`;

export const kBlankImage = "data:image/gif;base64,R0lGODlhAQABAAD/ACwAAAAAAQABAAACADs=";
