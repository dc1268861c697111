// What a proposed reply to a review tells the user about the next step, by status.
export function replyNextStep(status, record) {
  const hadEarlier = typeof record.rows?.[0]?.before === 'string';
  switch (status) {
    case 'pending':
      return 'Read the reply, then send it. Nothing is posted until you do.';
    case 'applying':
      return 'Orvane is sending this reply to App Store Connect.';
    case 'reverting':
      return hadEarlier
        ? 'Orvane is putting your earlier reply back in App Store Connect.'
        : 'Orvane is removing this reply from App Store Connect.';
    case 'applied': {
      const unchecked = record.result?.readback_error ? "Sent, but Orvane couldn't read App Store Connect back to check it. " : '';
      return `${unchecked}Your reply shows on the App Store once Apple has processed it.`;
    }
    case 'failed':
      return 'Nothing was posted. Retry, or refresh the review first.';
    case 'conflict':
      return 'The review got another reply in App Store Connect since this was proposed: refresh to compare before sending.';
    case 'reverted':
      return hadEarlier ? 'Your earlier reply is back on the review.' : 'The reply was removed from the review.';
    case 'discarded':
      return 'Discarded: nothing was posted.';
    case 'expired':
      return record.expired_reason ?? 'This proposal has expired. Propose the reply again to use it.';
    default:
      return '';
  }
}
