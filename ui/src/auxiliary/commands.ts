// The one-shot client tools of the automation page. Each answers null when done (the practice
// lobby's answer is the client's own, which the page does not read); a refusal is the failure.
import { invoke } from "../bridge";

export const toolReconnect = () => invoke<null>("tool_reconnect");
export const toolPlayAgain = () => invoke<null>("tool_play_again");
export const toolRestartUx = () => invoke<null>("tool_restart_ux");
export const toolCreatePracticeLobby = (): Promise<void> =>
  invoke<unknown>("tool_create_practice_lobby").then(() => undefined);
export const toolRemoveChallengeTokens = () => invoke<null>("tool_remove_challenge_tokens");
export const toolSetAvailability = (availability: string) => invoke<null>("tool_set_availability", { availability });
export const toolSetStatusMessage = (message: string) => invoke<null>("tool_set_status_message", { message });
